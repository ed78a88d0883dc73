/*
 * Runs the language code against an in-memory file tree, a recording shell and a French pack
 * registered under /prog. A typical test sets appCore.languageName, calls selectLanguage and then
 * reads texts back through loadResourceString, the current pack or an error box. The name has to
 * be in place before the call, because selectLanguage(2, true) loads the pack that
 * appCore.languageName names. The pack, the shell ports and the chooser are global state, so the
 * fixture resets the shell around each test, and LocaleScope does the same for the environment
 * variables.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/error_box.h"
#include "app/language.h"
#include "headless_shell.h"
#include "shell_fixture.h"

namespace {

// Reads the whole file in binary, so the UTF-8 bytes and line ends arrive unchanged. A file that
// cannot be opened gives an empty string, and the failure then shows up in the test that needs the
// text.
std::string fixture(const char* name) {
    std::ifstream in(std::string(ZUB_APP_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns a plain argument list into the va_list that formatErrorBoxText takes. The format is the
// caller's default text; a text stored under the id can replace it.
std::string errorText(int id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatErrorBoxText(id, format, args);
    va_end(args);
    return text;
}

void showError(int id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    showErrorBoxV(id, format, args);
    va_end(args);
}

// Sets the locale variables for one test and puts them back.
class LocaleScope {
public:
    // All three variables are cleared first, so the locale of the machine running the tests cannot
    // leak in. With a null lang they all stay unset.
    explicit LocaleScope(const char* lang) {
        for (int i = 0; i < 3; i++) {
            const char* v = std::getenv(kNames[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
            unsetenv(kNames[i]);
        }
        if (lang) setenv("LANG", lang, 1);
    }
    ~LocaleScope() {
        for (int i = 0; i < 3; i++)
            if (had[i])
                setenv(kNames[i], saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Kept apart from the saved text because a variable that was set but empty must come back as
    // empty, not as unset.
    bool had[3];
    std::string saved[3];
};

class LanguageTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetHeadlessShell();
        fs.files["/prog/zub_FRA.lang"] = fixture("zub_FRA.lang");
    }
    void TearDown() override {
        resetHeadlessShell();
        ShellTest::TearDown();
    }
};

} // namespace

TEST_F(LanguageTest, ALanguageFileReplacesTheTexts) {
    EXPECT_EQ(loadResourceString(6), "Cannot open file %s");
    EXPECT_EQ(loadResourceString(104).find('_'), std::string::npos);
    EXPECT_NE(loadResourceString(104).find("|All Files|*.*||"), std::string::npos);
    EXPECT_EQ(loadResourceString(999), "");

    appCore.languageName = "FRA";
    selectLanguage(2, true);
    ASSERT_NE(currentLanguagePack(), nullptr);
    EXPECT_EQ(appCore.language, 2);
    EXPECT_EQ(loadResourceString(6), "Impossible d'ouvrir le fichier %s");
    // The literal is split because the final e is a hex digit: written together, it would be read
    // as part of the \xa9 escape.
    EXPECT_EQ(loadResourceString(90), "Batterie charg\xc3\xa9"
                                      "e");
    EXPECT_EQ(loadResourceString(12), "Invalid BIOS file size"); // not translated
    EXPECT_EQ(*currentLanguagePack()->menuText(40001), "&Fichier");
    EXPECT_EQ(*currentLanguagePack()->dialogText(501, 1002), "Annuler\tmaintenant");
    EXPECT_EQ(currentLanguagePack()->dialogText(501, 1003), nullptr);
    // What the dialogs apply once built.
    ASSERT_NE(dialogTextOf(501, 1002), nullptr);
    EXPECT_EQ(*dialogTextOf(501, 1002), "Annuler\tmaintenant");
    EXPECT_EQ(dialogTextOf(501, 1003), nullptr);

    selectLanguage(1, false);
    EXPECT_EQ(currentLanguagePack(), nullptr);
    EXPECT_EQ(dialogTextOf(501, 1002), nullptr) << "the built-in texts stay";
    EXPECT_EQ(loadResourceString(6), "Cannot open file %s");
}

TEST_F(LanguageTest, TranslatedFormatsMustTakeTheSameArguments) {
    appCore.languageName = "FRA";
    selectLanguage(2, true);
    // 6 keeps the built-in conversions; 16 asks for a number where a name is passed, so the
    // built-in text is used; 200 exists only in the language and is checked against the
    // caller's default text.
    EXPECT_EQ(errorText(6, "unused %s", "a.gba"), "Impossible d'ouvrir le fichier a.gba");
    EXPECT_EQ(errorText(16, "unused %s", "a.sav"), "Error creating file a.sav");
    EXPECT_EQ(errorText(200, "Only %s", "x"), "Seulement ici x");
    // Text 200 of the pack takes a string while this caller passes a number, so the conversions
    // differ and the caller's own format is used.
    EXPECT_EQ(errorText(200, "Only %d", 1), "Only 1");
    EXPECT_EQ(errorText(0, "Cannot open file %s", "b"), "Cannot open file b");
    EXPECT_EQ(errorText(999, "ignored %s", "x"), "ignored x");

    struct Case {
        const char* format;
        const char* conversions;
    };
    // The result keeps what decides the argument's type and drops flags, width and precision: %08x
    // gives x, while %lld keeps its length. A * takes an argument of its own and so is listed, %%
    // takes none, and a lone % at the end gives nothing.
    const Case cases[] = {
        {"plain", ""},          {"%s and %d", "s d"},     {"100%% %08x", "x"},
        {"%-3.2f %*d", "f *d"}, {"%lld %hhu", "lld hhu"}, {"%", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printfConversions(c.format), c.conversions) << c.format;
}

TEST_F(LanguageTest, ErrorBoxesGoToTheWindowOrStandardError) {
    // The boxes themselves, without the test harness keeping them.
    shellPorts.observer = nullptr;
    RecordingWindow window;
    shellPorts.window = &window;
    showError(6, "ignored", "/x.gba");
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "Cannot open file /x.gba");
    EXPECT_EQ(window.boxes[0].caption, "Error");
    EXPECT_EQ(window.boxes[0].icon, MessageBoxIcon::Error);

    shellPorts.window = nullptr;
    testing::internal::CaptureStderr();
    showError(0, "Too many %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many 3\n");
}

TEST_F(LanguageTest, MissingLanguagesReportAndKeepTheTexts) {
    appCore.languageName = "FRA";
    selectLanguage(2, true);
    // Held to compare addresses later: a failed or cancelled choice must leave this very pack in
    // use, not a reloaded copy.
    const LanguagePack* french = currentLanguagePack();

    appCore.languageName = "DEU";
    selectLanguage(2, true);
    ASSERT_EQ(headlessShell.errorIds, std::vector<int>{100});
    EXPECT_EQ(headlessShell.errors[0], "Failed to load library DEU");
    EXPECT_EQ(currentLanguagePack(), french);
    EXPECT_EQ(appCore.language, 2);

    // The dialog's cancel leaves everything as it was.
    languageChooser = [] { return false; };
    selectLanguage(2, false);
    EXPECT_EQ(currentLanguagePack(), french);
    // The chooser is a global and would otherwise answer for later tests too.
    languageChooser = nullptr;

    {
        LocaleScope noLocale(nullptr);
        selectLanguage(0, false);
        EXPECT_EQ(headlessShell.errorIds.back(), 101);
        EXPECT_EQ(currentLanguagePack(), french);
    }
    {
        LocaleScope german("de_AT.UTF-8");
        selectLanguage(0, false);
        // The error before this one was 101, so a 100 at the end can only come from this call.
        EXPECT_EQ(headlessShell.errorIds.back(), 100);
        EXPECT_EQ(headlessShell.errors.back(), "Failed to load library DEU");
    }
}

TEST_F(LanguageTest, SystemLanguageTriesThreeLettersThenTwo) {
    fs.files.erase("/prog/zub_FRA.lang");
    // Only the two-letter file exists now, so the load succeeds only after the three-letter names
    // have failed, and those misses must not raise an error box.
    fs.files["/prog/zub_FR.lang"] = fixture("zub_FRA.lang");
    LocaleScope canadian("fr_CA.UTF-8");
    EXPECT_EQ(systemLanguageAbbreviation(false), "FRC");
    EXPECT_EQ(systemLanguageAbbreviation(true), "FRA");
    appCore.language = 1;
    selectLanguage(0, false);
    ASSERT_NE(currentLanguagePack(), nullptr);
    EXPECT_EQ(currentLanguagePack()->path(), "/prog/zub_FR.lang");
    EXPECT_TRUE(headlessShell.errorIds.empty());

    // A stored name is a language name, never a path.
    appCore.languageName = "../x";
    EXPECT_EQ(loadLanguagePack(appCore.languageName), nullptr);
    // Nested inside the Canadian scope. Destructors run in reverse order, so this one puts fr_CA
    // back before the outer one restores the original values.
    LocaleScope c("C");
    EXPECT_EQ(systemLanguageAbbreviation(false), "ENU");
}
