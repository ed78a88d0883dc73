#pragma once
// Everything the command files ask of the window, in one struct: the user's choices (a file,
// a yes/no answer, a dialog), what only the window can do (close, hide its menu, change its
// video mode) and the function-pointer hooks of the shell that the window answers (the
// archive member and language choices, the menu reload, the redraw, the display's mode
// list, the code file's game). The window fills it with toolkit code and installs it once;
// tests fill it with recorders. A command whose hook is empty does without it (a question
// counts as No, a file dialog as cancelled); an empty shell hook keeps the shell's default.
//
// Modal choices need no preparation by their caller: the window runs the step every modal
// dialog needs (a full-screen display shows its desktop, the sound buffer is silenced) when
// any dialog or box opens.

#include <functional>
#include <string>
#include <vector>

#include "app/drivers/IDisplay.h"

class ArchiveFile;
struct ArchiveCandidate;
struct GbColorsEdit;

// A file dialog as the commands describe it; texts come from the string table.
struct FileChoice {
    std::string initialName;
    int filterId = 0;    // string-table id of the type list
    int filterIndex = 0; // 1-based type shown first; 0 the first
    std::string defaultExtension;
    std::vector<std::string> extensions; // added to a saved name without one, by type
    std::string initialDirectory;
    int titleId = 0; // string-table id of the title
    bool save = false;
};

struct ChosenFile {
    std::string path;    // empty when cancelled
    int filterIndex = 0; // 1-based type the user ended on
};

// The modal dialogs a command opens that need nothing from it and give nothing back.
enum class CommandDialog {
    RomInformation,
    BugReport,
    About,
    TextOptions,
    Directories,
    Associate,
    FullScreenMaxScale,
    PlayMovie,
    RecordMovie,
    CheatList, // the loaded machine's
};

// The modeless debugging windows of Tools > Debug; the window opens a new one each time
// (the logging window: the one, brought to the front).
enum class DebugWindow {
    GbaDisassembly,
    GbDisassembly,
    GbaMemoryViewer,
    GbMemoryViewer,
    IoViewer,
    Logging,
    GbaPaletteViewer,
    GbPaletteViewer,
    GbaMapViewer,
    GbMapViewer,
    GbaTileViewer,
    GbTileViewer,
    GbaOamViewer,
    GbOamViewer,
};

// The answers of an Abort/Retry/Ignore question.
enum class RomMismatchAnswer { Abort, Retry, Ignore };

struct CommandHooks {
    // ---- The user's choices
    std::function<ChosenFile(const FileChoice&)> chooseFile;
    // A question with Yes and No, No the default; true for Yes.
    std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // A question with OK and Cancel; true for OK.
    std::function<bool(const std::string& text, const std::string& caption)> askOkCancel;
    // A question with Abort, Retry and Ignore (an empty hook counts as Abort).
    std::function<RomMismatchAnswer(const std::string& text, const std::string& caption)>
        askAbortRetryIgnore;
    std::function<void(CommandDialog)> showDialog;
    std::function<void(DebugWindow)> openDebugWindow;
    // The rewind settings dialog: its packed result for applyRewindSettings.
    std::function<int()> editRewindSettings;
    // The snapshot texts dialog, which writes the snapshot itself.
    std::function<void(const std::string& path, const std::string& title)> exportSharkSnapshot;
    // The ten-second question after a full-screen mode change; true when kept.
    std::function<bool()> keepVideoMode;
    // The language dialog; true on OK (appCore.languageName is then the new name).
    std::function<bool()> chooseLanguage;
    // The archive's member to open: its index, or -1.
    std::function<int(const ArchiveFile&, const std::vector<ArchiveCandidate>&)>
        chooseArchiveMember;
    // The archive warnings; true for OK.
    std::function<bool(const std::string& text, const std::string& caption, bool okCancel)>
        archiveWarning;
    // The loaded machine's cheat search: modal (the game waits) or a window beside it.
    std::function<void(bool modal)> showCheatSearch;
    // The game of a code file that holds several: its index, or -1 for cancel.
    std::function<int(const std::string& path, int gameCount)> chooseCodeFileGame;
    // The accelerator editor over the application's bindings (which it stores when changed).
    std::function<void()> editKeyBindings;
    // The joypad setup of one controller (0-3), and the motion-sensor setup.
    std::function<void(int controller)> configureJoypad;
    std::function<void()> configureMotionSensor;
    // The speed dialog (it opens at 100): the accepted percentage, 0 when cancelled.
    std::function<int()> chooseThrottle;
    // The mono colours dialog over the copy it is given; true on OK.
    std::function<bool(GbColorsEdit& edit)> editGbColors;
    // Whether Ctrl is down now: a menu opened with Ctrl held lifts the movie lock.
    std::function<bool()> ctrlHeld;
    // The two GDB connection dialogs (port, then waiting); true once a debugger connected
    // (the stub then holds both sockets and the machine).
    std::function<bool()> connectGdb;
    // The surface back-end's full-screen mode list.
    std::function<PackedScreenMode(DisplayDriverGuid** driver)> pickDirectDrawMode;

    // ---- The window
    std::function<void()> closeWindow;
    std::function<void()> minimizeWindow;
    std::function<void()> maximizeWindow;
    // The RAM Search and RAM Watch tool windows: an open one comes to the front, otherwise
    // it opens (the search restarting first).
    std::function<void()> openRamSearch;
    std::function<void()> openRamWatch;
    std::function<void()> toggleMenuBar;
    // Takes the menu bar away (it stays away until toggled back).
    std::function<void()> hideMenuBar;
    std::function<void(bool onTop)> setStayOnTop;
    std::function<void(const std::string& title)> setTitle;
    // Fits the window or full screen to the mode and the game's screen.
    std::function<void(int mode)> applyVideoMode;
    // Reopens the display for appCore.renderMethod.
    std::function<void()> changeRenderMethod;
    // The running display back-end, or null.
    std::function<IDisplay*()> display;
    // The drivers read the display settings again (after a change to appCore's).
    std::function<void()> syncDriverSettings;
    std::function<void()> openFaqPage;
    // Runs the work once the current command has finished with its menu item.
    std::function<void(std::function<void()> work)> runLater;
    // Rebuilds the menu bar from the current texts.
    std::function<void()> reloadMenu;
    // Redraws the window and its children.
    std::function<void()> redraw;

    // ---- The Lua Script window (one at a time)
    // Brings the open window to the front, or opens one.
    std::function<void()> openLuaWindow;
    // Closes the window as its close box does.
    std::function<void()> closeLuaWindow;
    std::function<bool()> luaWindowOpen;
};

// Points the shell's function-pointer hooks (archiveMemberChooser, archiveWarningBox,
// languageChooser, menuReloader, romSessionHooks.redraw, codeFileGameChooser and the
// display's pickDirectDrawMode) at the installed struct's members; a member left empty
// leaves its hook null.
void installCommandHooks(const CommandHooks& hooks);
// Sets all of them back to null (the window is going).
void clearCommandHooks();
// The struct installed last (empty when none is).
const CommandHooks& installedCommandHooks();
