#pragma once
// Texts the user sees: the string table, the menu and dialog texts, and the language files
// that replace them. A language file "zub_XXX.lang" beside the program (XXX the language's
// abbreviation, as "FRA" or "DEU") is a text file of sections and id=text lines:
//   [strings]       string-table texts by id ('_' stands for '|' in file-dialog filters)
//   [menu]          menu item texts by command id
//   [dialogs]       control texts by "dialog id.control id"
// Text escapes: \n, \t and \\. Lines starting with ';' or '#' are comments.

#include <map>
#include <memory>
#include <string>

class LanguagePack {
public:
    // False when the file cannot be read.
    bool load(const std::string& path);
    const std::string* stringText(int id) const;
    const std::string* menuText(int id) const;
    const std::string* dialogText(int dialogId, int controlId) const;
    const std::string& path() const { return filePath; }

private:
    std::string filePath;
    std::map<int, std::string> strings, menu;
    std::map<std::pair<int, int>, std::string> dialogs;
};

// The string-table text of an id: the language's text when one is loaded and has the id,
// else the built-in text, else empty; every '_' becomes '|'.
std::string loadResourceString(int id);
// The same, for callers that use the text as a printf format with the arguments the
// built-in text takes: a translated text whose conversions differ from the built-in one's
// (or from `fallback` for an id that only the language has) is not used.
std::string loadFormatString(int id, const char* fallback);
// The conversions of a printf format in order, e.g. "%s%08x" -> "s x" (flags, widths and
// precisions other than '*' do not matter; "%%" is no conversion).
std::string printfConversions(const char* format);

// The loaded language's text of a dialog's control (control 0: the dialog's title); null
// for the built-in texts or when the language has none for it.
const std::string* dialogTextOf(int dialogId, int controlId);

// The language pack loaded for a language abbreviation: "zub_<abbrev>.lang" in the program
// directory, then, for a three-letter abbreviation, "zub_<first two letters>.lang". Null
// when neither loads.
std::unique_ptr<LanguagePack> loadLanguagePack(const std::string& abbreviation);
// The pack in use, null for the built-in texts.
const LanguagePack* currentLanguagePack();
// The system's language as a three-letter abbreviation from LC_ALL, LC_MESSAGES or LANG
// ("fr_FR.UTF-8" -> "FRA"; the C locale is "ENU"); empty when unknown. With primaryOnly,
// the language's main variant regardless of the country ("fr_CA" -> "FRA").
std::string systemLanguageAbbreviation(bool primaryOnly);

// Switches the texts: kind 0 the system's language, 1 the built-in texts, 2 the language
// named by appCore.languageName (forced: at once; not forced: after the language dialog,
// which the window installs as languageChooser). Failures show error 100 or 101 and keep
// the previous texts. Rebuilds the menu through menuReloader when set.
void selectLanguage(int kind, bool forced);
// Set by the window: shows the language dialog; true on OK (appCore.languageName is then
// the new name).
extern bool (*languageChooser)();
// Set by the window: reloads the main menu from the current texts and rewrites the
// shortcut texts into it.
extern void (*menuReloader)();
// Drops the loaded pack (tests; the built-in texts are used again).
void resetLanguage();
