/*
 * Supplies the program's texts in the chosen language, with the built-in resource strings behind
 * them. selectLanguage picks a pack by system locale, by stored name or none at all, loads it from
 * a .lang file in the program directory, and replaces activePack and reloads the menu only on
 * success. The string lookups then ask activePack first and fall back to the built-in text, while
 * dialogTextOf returns null when there is no translation. The two hooks, languageChooser and
 * menuReloader, may stay null.
 */
#include "app/language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/string_table.h"
#include "services/shell_services.h"

bool (*languageChooser)() = nullptr;
void (*menuReloader)() = nullptr;

namespace {

std::unique_ptr<LanguagePack> activePack; // the loaded language, null for built-in texts

// An unknown escape yields the character itself, so two backslashes give one, and a lone backslash
// at the end of the text is kept.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

std::string trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        e--;
    return text.substr(b, e - b);
}

// Digits only, so a sign or a space inside makes the key invalid. The limit of nine digits keeps
// the largest value, 999999999, inside an int.
bool parseId(const std::string& text, int& id) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    id = std::atoi(text.c_str());
    return true;
}

// Language and country of a locale name -> the three-letter abbreviation; the first row
// of each language is its main variant.
struct LocaleRow {
    const char* locale;
    const char* abbreviation;
};
constexpr LocaleRow kLocales[] = {
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"en_NZ", "ENZ"},
    {"en_IE", "ENI"}, {"fr_FR", "FRA"}, {"fr_BE", "FRB"}, {"fr_CA", "FRC"}, {"fr_CH", "FRS"},
    {"de_DE", "DEU"}, {"de_AT", "DEA"}, {"de_CH", "DES"}, {"es_ES", "ESP"}, {"es_MX", "ESM"},
    {"it_IT", "ITA"}, {"it_CH", "ITS"}, {"pt_BR", "PTB"}, {"pt_PT", "PTG"}, {"nl_NL", "NLD"},
    {"nl_BE", "NLB"}, {"sv_SE", "SVE"}, {"da_DK", "DAN"}, {"nb_NO", "NOR"}, {"fi_FI", "FIN"},
    {"pl_PL", "PLK"}, {"cs_CZ", "CSY"}, {"hu_HU", "HUN"}, {"el_GR", "ELL"}, {"tr_TR", "TRK"},
    {"ru_RU", "RUS"}, {"uk_UA", "UKR"}, {"ja_JP", "JPN"}, {"ko_KR", "KOR"}, {"zh_CN", "CHS"},
    {"zh_TW", "CHT"}, {"zh_HK", "ZHH"}, {"ar_SA", "ARA"}, {"he_IL", "HEB"}, {"ro_RO", "ROM"},
    {"hr_HR", "HRV"}, {"sk_SK", "SKY"}, {"sl_SI", "SLV"}, {"bg_BG", "BGR"}, {"ca_ES", "CAT"},
};

std::string localeName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && v[0]) return v;
    }
    return "";
}

void reloadMenu() {
    if (!appCore.hideMenuFromCommandLine && menuReloader) menuReloader();
}

} // namespace

// A failed read leaves the old contents in place, because the maps are cleared only afterwards. A
// repeated id replaces the earlier text, and lines that do not parse are skipped.
bool LanguagePack::load(const std::string& path) {
    std::string text;
    if (!fileSystem().readFile(path, text)) return false;
    filePath = path;
    strings.clear();
    menu.clear();
    dialogs.clear();
    std::string section;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        start = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            section = trim(t.substr(1, t.find(']') == std::string::npos ? std::string::npos
                                                                        : t.find(']') - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        // The value is cut from the untrimmed line, so spaces around it are part of the text; only
        // the key is trimmed.
        const std::string value = unescape(line.substr(eq + 1));
        int id = 0, control = 0;
        if (section == "strings" && parseId(key, id)) {
            strings[id] = value;
        } else if (section == "menu" && parseId(key, id)) {
            menu[id] = value;
        } else if (section == "dialogs") {
            const size_t dot = key.find('.');
            if (dot != std::string::npos && parseId(key.substr(0, dot), id) &&
                parseId(key.substr(dot + 1), control))
                dialogs[{id, control}] = value;
        }
    }
    return true;
}

const std::string* LanguagePack::stringText(int id) const {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : &it->second;
}

const std::string* LanguagePack::menuText(int id) const {
    auto it = menu.find(id);
    return it == menu.end() ? nullptr : &it->second;
}

const std::string* LanguagePack::dialogText(int dialogId, int controlId) const {
    auto it = dialogs.find({dialogId, controlId});
    return it == dialogs.end() ? nullptr : &it->second;
}

namespace {

std::string rawString(int id) {
    if (activePack)
        if (const std::string* text = activePack->stringText(id)) return *text;
    const char* builtin = builtinResourceString(id);
    return builtin ? builtin : "";
}

std::string withBars(std::string text) {
    for (char& c : text)
        if (c == '_') c = '|';
    return text;
}

} // namespace

// Each underscore comes out as a bar, so a text holding a_b is returned as a|b.
std::string loadResourceString(int id) {
    return withBars(rawString(id));
}

// Reduces a format to the arguments it takes: "%-5d of %s" gives "d s". Flags, width and precision
// digits are dropped because they do not change the arguments, but a star stays since it takes an
// int of its own.
std::string printfConversions(const char* format) {
    std::string out;
    if (!format) return out;
    for (const char* p = format; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        // A lone percent at the end stops the scan here; going on would step past the terminator.
        if (*p == 0) break;
        std::string conversion;
        while (*p && std::strchr("-+ #0123456789.*", *p)) {
            if (*p == '*') conversion += '*';
            p++;
        }
        while (*p && std::strchr("hlLqjzt", *p))
            conversion += *p++;
        if (!*p) break;
        conversion += *p;
        if (!out.empty()) out += ' ';
        out += conversion;
    }
    return out;
}

// A translation is used only if it takes the same arguments in the same order as the reference
// text, since printf would misread its arguments otherwise: "%s %d" is refused for "%d %s". The
// fallback counts only when there is no built-in string.
std::string loadFormatString(int id, const char* fallback) {
    const char* builtin = builtinResourceString(id);
    const std::string reference = builtin ? builtin : (fallback ? fallback : "");
    if (activePack)
        if (const std::string* text = activePack->stringText(id))
            if (printfConversions(text->c_str()) == printfConversions(reference.c_str()))
                return withBars(*text);
    return withBars(reference);
}

std::unique_ptr<LanguagePack> loadLanguagePack(const std::string& abbreviation) {
    // Only letters make a language name, so a stored name cannot point elsewhere.
    for (char c : abbreviation)
        if (!std::isalpha(static_cast<unsigned char>(c))) return nullptr;
    if (abbreviation.empty()) return nullptr;
    auto pack = std::make_unique<LanguagePack>();
    const std::string dir = appCore.programDirectory;
    if (pack->load(joinPath(dir, "zub_" + abbreviation + ".lang"))) return pack;
    // A regional pack may be missing, so FRC tries zub_FRC.lang and then zub_FR.lang.
    if (abbreviation.size() == 3 &&
        pack->load(joinPath(dir, "zub_" + abbreviation.substr(0, 2) + ".lang")))
        return pack;
    return nullptr;
}

const LanguagePack* currentLanguagePack() {
    return activePack.get();
}

const std::string* dialogTextOf(int dialogId, int controlId) {
    return activePack ? activePack->dialogText(dialogId, controlId) : nullptr;
}

// "de_AT.UTF-8" is cut to "de_AT" and gives DEA. "de_LU" has no row, so the second pass with
// primaryOnly takes the first row that starts with "de_", DEU; the order of kLocales therefore
// matters.
std::string systemLanguageAbbreviation(bool primaryOnly) {
    std::string name = localeName();
    if (name.empty()) return "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "ENU";
    const std::string language = name.substr(0, name.find('_'));
    for (const LocaleRow& row : kLocales) {
        const std::string locale = row.locale;
        if (primaryOnly ? locale.compare(0, language.size() + 1, language + "_") == 0
                        : locale == name)
            return row.abbreviation;
    }
    if (primaryOnly) return "";
    return systemLanguageAbbreviation(true);
}

// Kind 0 follows the system, 1 uses the built-in texts and 2 a named pack. Each failure returns
// before activePack is touched, so the old language stays in force.
void selectLanguage(int kind, bool forced) {
    AppCore& a = appCore;
    if (kind == a.language && kind != 2 && !forced) return;
    std::unique_ptr<LanguagePack> pack;
    switch (kind) {
    case 0: {
        const std::string name = systemLanguageAbbreviation(false);
        if (name.empty()) {
            showErrorBox(101, "Failed to get locale information");
            return;
        }
        pack = loadLanguagePack(name);
        if (!pack) {
            const std::string primary = systemLanguageAbbreviation(true);
            if (!primary.empty()) {
                pack = loadLanguagePack(primary);
                if (!pack) {
                    showErrorBox(100, "Failed to load library %s", primary.c_str());
                    return;
                }
            }
        }
        break;
    }
    case 1: break;
    case 2:
        // Forced loads the stored name without asking. Otherwise the chooser must have set
        // languageName by the time it returns true, since that name is loaded next.
        if (forced) {
            if (a.languageName.empty()) return;
        } else if (!languageChooser || !languageChooser()) {
            return;
        }
        pack = loadLanguagePack(a.languageName);
        if (!pack) {
            showErrorBox(100, "Failed to load library %s", a.languageName.c_str());
            return;
        }
        break;
    default: return;
    }
    // The old pack is destroyed here, so pointers got from currentLanguagePack or dialogTextOf no
    // longer hold. The menu is reloaded last, so a reloader that asks for texts gets the new ones.
    activePack = std::move(pack);
    a.language = kind;
    reloadMenu();
}

// Leaves appCore.language and the menu as they are.
void resetLanguage() {
    activePack.reset();
}
