// The main window's head-up display options, preferences, user-interface language,
// screenshot format and cartridge debug-print commands.
#include <wx/menu.h>

#include "app/AppCore.h"
#include "app/dialogs/Associate.h"
#include "app/dialogs/Directories.h"
#include "app/dialogs/LangSelect.h"
#include "app/dialogs/TextOptions.h"
#include "app/language.h"
#include "app/shell_ports.h"
#include "app/thread_priority.h"
#include "app/wx/MainWnd.h"
#include "app/wx/Zub.h"
#include "gba/debug_print.h"
#include "services/shell_services.h"

namespace {

// Registers the preference commands by pairing a menu id with an action that writes appCore and a
// callback that reads the same field back for the check mark. Items in a run of ids store the id's
// offset from a base, so ids and stored values must move together. Dialog commands first let a
// full-screen display give way. The language commands also rely on two hooks installed here, one
// that opens the chooser and one that queues a rebuild of the menu bar.
void prepareForDialog() {
    if (appCore.videoMode > 3 && appCore.tripleBuffering && shellPorts.display)
        shellPorts.display->yieldToGdi();
}

bool chooseLanguage() {
    // The main window is looked up at call time, because this function is also installed as the
    // languageChooser hook and has no window of its own.
    LangSelect dialog(wxGetApp().mainWnd);
    return dialog.ShowModal() == wxID_OK;
}

} // namespace

void MainWnd::reloadMainMenu() {
    // The command line's "-hideMenu" keeps the menu away.
    if (appCore.hideMenuFromCommandLine) return;
    // Whether a bar was attached is noted before the rebuild, so a menu that was hidden stays
    // hidden afterwards. The old bar is deleted last, once the new one has been built and the
    // frame has been dealt with.
    const bool shown = GetMenuBar() != nullptr;
    wxMenuBar* old = menuBar_;
    buildMenuBar();
    if (!shown) SetMenuBar(nullptr);
    delete old;
}

void MainWnd::registerPreferenceCommands() {
    CommandTable& c = commands;
    const auto always = [](int, CommandUiState&) {};
    // The flag is taken by pointer and kept in the table for later, so it must outlive the
    // window's commands; the callers pass members of the global appCore.
    const auto toggleItem = [this](int id, bool* flag) {
        checkItems_.insert(id);
        commands.add(
            id, [flag](int) { *flag = !*flag; },
            [flag](int, CommandUiState& s) { s.checked = *flag; });
    };
    // The menu is rebuilt after the command that asked for it has finished with its item.
    menuReloader = [] {
        if (MainWnd* w = wxGetApp().mainWnd) w->CallAfter([w] { w->reloadMainMenu(); });
    };
    languageChooser = chooseLanguage;
    if (appCore.alwaysOnTop) SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);

    c.add(
        40397,
        [this](int) {
            prepareForDialog();
            TextOptions dialog(this);
            dialog.ShowModal();
        },
        always);
    toggleItem(40102, &appCore.disableStatus);
    for (int id = 40195; id <= 40197; id++)
        checkItems_.insert(id);
    c.addRange(
        40195, 40197,
        [this](int id) {
            // Id 40195 stores 0, 40196 stores 1 and 40197 stores 2. Value 0 also puts the plain
            // title prefix back, so no earlier text stays in the title bar.
            appCore.showSpeed = id - 40195;
            if (appCore.showSpeed == 0) SetTitle(wxString::FromUTF8(appCore.titlePrefix));
        },
        [](int id, CommandUiState& s) { s.checked = appCore.showSpeed == id - 40195; });
    toggleItem(40198, &appCore.showSpeedTransparent);

    checkItems_.insert(42402);
    c.add(
        42402,
        [this](int) {
            appCore.alwaysOnTop = !appCore.alwaysOnTop;
            const long style = GetWindowStyleFlag();
            // Only the stay-on-top bit is set or cleared; the window's other style bits are kept.
            SetWindowStyleFlag(appCore.alwaysOnTop ? style | wxSTAY_ON_TOP
                                                   : style & ~long(wxSTAY_ON_TOP));
        },
        [](int, CommandUiState& s) { s.checked = appCore.alwaysOnTop; });
    toggleItem(42403, &appCore.enableBackgroundInput);
    toggleItem(40123, &appCore.pauseWhenInactive);
    c.add(40015, [this](int) {
        prepareForDialog();
        Directories dialog(this);
        dialog.ShowModal();
    });
    c.add(40091, [this](int) {
        prepareForDialog();
        Associate dialog(this);
        dialog.ShowModal();
    });
    for (int id = 40072; id <= 40075; id++)
        checkItems_.insert(id);
    c.addRange(
        40072, 40075,
        [](int id) {
            // The offset 0 to 3 is stored first and then applied to the main thread, so 40074
            // gives priority 2.
            appCore.priority = id - 40072;
            setMainThreadPriority(appCore.priority);
        },
        [](int id, CommandUiState& s) { s.checked = appCore.priority == id - 40072; });
    for (int id : {42400, 42401}) {
        checkItems_.insert(id);
        c.add(
            id, [](int i) { appCore.filenamePreference = i - 42400; },
            [](int i, CommandUiState& s) { s.checked = appCore.filenamePreference == i - 42400; });
    }

    for (int id : {40105, 40106, 40107})
        checkItems_.insert(id);
    // The three languages act as one choice: 40105 is checked for language 0, 40106 for 1 and
    // 40107 for 2.
    const auto languageIs = [](int id, CommandUiState& s) {
        s.checked = appCore.language == id - 40105;
    };
    c.add(
        40105, [](int) { selectLanguage(0, false); }, languageIs);
    c.add(
        40106, [](int) { selectLanguage(1, false); }, languageIs);
    c.add(
        40107,
        [](int) {
            prepareForDialog();
            if (!chooseLanguage()) {
                // Cancelled: the item is taken all the same and the menu reloaded.
                appCore.language = 2;
                if (menuReloader) menuReloader();
                return;
            }
            // An accepted dialog that left no language name ends in an error box, and the current
            // language is kept.
            if (appCore.languageName.empty()) {
                showErrorBox(100, "Failed to load library %s", "");
                return;
            }
            selectLanguage(2, true);
        },
        languageIs);

    for (int id : {40140, 40141}) {
        checkItems_.insert(id);
        c.add(
            id, [](int i) { appCore.captureFormat = i - 40140; },
            [](int i, CommandUiState& s) { s.checked = appCore.captureFormat == i - 40140; });
    }
    checkItems_.insert(40247);
    c.add(
        40247, [](int) { agbPrintEnabled = agbPrintEnabled ? 0 : 1; },
        [](int, CommandUiState& s) { s.checked = agbPrintEnabled != 0; });
}
