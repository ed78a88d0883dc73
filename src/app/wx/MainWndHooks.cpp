// The main window's answers to the command files' hooks: the wx dialogs and message boxes,
// and what only the window can do. No command rule is decided here.
#include <utility>

#include <wx/choicdlg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/accelerator_manager.h"
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/AccelEditor.h"
#include "app/dialogs/Associate.h"
#include "app/dialogs/BugReport.h"
#include "app/dialogs/CheatList.h"
#include "app/dialogs/CheatSearch.h"
#include "app/dialogs/CodeFileChooser.h"
#include "app/dialogs/DebugWindows.h"
#include "app/dialogs/Directories.h"
#include "app/dialogs/ExportGSASnapshot.h"
#include "app/dialogs/FileDlg.h"
#include "app/dialogs/GbColors.h"
#include "app/dialogs/GdbConnect.h"
#include "app/dialogs/JoypadConfig.h"
#include "app/dialogs/LangSelect.h"
#include "app/dialogs/LuaScript.h"
#include "app/dialogs/MaxScale.h"
#include "app/dialogs/ModeConfirm.h"
#include "app/dialogs/MovieCreate.h"
#include "app/dialogs/MovieOpen.h"
#include "app/dialogs/RamSearch.h"
#include "app/dialogs/RamWatch.h"
#include "app/dialogs/RewindInterval.h"
#include "app/dialogs/RomInfoGB.h"
#include "app/dialogs/RomInfoGBA.h"
#include "app/dialogs/TextOptions.h"
#include "app/dialogs/Throttle.h"
#include "app/dialogs/VideoMode.h"
#include "app/dialogs/ViewerWindows.h"
#include "app/display_text.h"
#include "app/drivers/AVIWrite.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/DriverPorts.h"
#include "app/drivers/SdlSound.h"
#include "app/language.h"
#include "app/video_commands.h"
#include "app/wx/MainWnd.h"
#include "app/wx/Zub.h"
#include "gb/gb_setup.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/system.h"

namespace {

// Returns an empty ChosenFile when the dialog is not accepted. The filter and title are held in
// named strings because the dialog is given raw pointers into them, which must stay valid while it
// is constructed.
ChosenFile chooseFile(wxWindow* parent, const FileChoice& c) {
    const std::string filter = loadResourceString(c.filterId);
    const std::string title = loadResourceString(c.titleId);
    FileDlg dialog(parent, c.initialName.c_str(), filter.c_str(), c.filterIndex,
                   c.defaultExtension.c_str(), c.extensions, c.initialDirectory.c_str(),
                   title.c_str(), c.save, !c.save);
    if (dialog.runFileDialog() != 1) return {};
    return {dialog.getPathName(), dialog.getFilterIndex()};
}

// Yes and OK both count as agreement, so one helper serves the yes/no and the OK/Cancel questions.
// No, Cancel and a dismissed box all come back as false.
bool ask(wxWindow* parent, const std::string& text, const std::string& caption, long buttons) {
    wxMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        buttons | wxICON_QUESTION);
    const int answer = box.ShowModal();
    return answer == wxID_YES || answer == wxID_OK;
}

// Abort, Retry and Ignore on the toolkit's three-button box: Escape and the close box abort.
RomMismatchAnswer askAbortRetryIgnore(wxWindow* parent, const std::string& text,
                                      const std::string& caption) {
    // Abort sits on the Cancel button and is the default, so pressing Enter at once neither
    // retries nor ignores the mismatch.
    wxMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    // The labels follow the order yes, no, cancel. They must stay in step with the switch below,
    // which maps the yes button to Retry and the no button to Ignore.
    box.SetYesNoCancelLabels("&Retry", "&Ignore", "&Abort");
    switch (box.ShowModal()) {
    case wxID_YES: return RomMismatchAnswer::Retry;
    case wxID_NO: return RomMismatchAnswer::Ignore;
    default: return RomMismatchAnswer::Abort;
    }
}

// The "Choose File" dialog: the archive's candidates in sorted order, the first selected.
int chooseArchiveMember(const ArchiveFile& file, const std::vector<ArchiveCandidate>& candidates) {
    // Names are added in the order of the candidates, so a position in the list is also a position
    // in the vector. Sorting or filtering only one of them would return the wrong member.
    wxArrayString names;
    for (const auto& c : candidates)
        names.Add(wxString::FromUTF8(boundedDisplayText(c.name, 255)));
    wxSingleChoiceDialog dialog(
        wxGetApp().mainWnd, "",
        wxString::FromUTF8("Choose File in " + file.formatName() + " Archive"), names);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return -1;
    const int i = dialog.GetSelection();
    // The result is the candidate's own index, not its row: if the second row holds index 9,
    // choosing it returns 9. Cancelling or an invalid row returns -1.
    return i >= 0 && i < int(candidates.size()) ? candidates[size_t(i)].index : -1;
}

// With okCancel set, Cancel is the default button and the result tells whether the user went on.
// Without it the box only informs, and the result is true when OK is pressed.
bool archiveWarning(const std::string& text, const std::string& caption, bool okCancel) {
    wxMessageDialog box(wxGetApp().mainWnd, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        okCancel ? (wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING)
                                 : (wxOK | wxICON_WARNING));
    return box.ShowModal() == wxID_OK;
}

// The surface back-end's choice of a full-screen mode. There is one display driver here
// (the default one), so no driver list is shown.
PackedScreenMode pickVideoMode(DisplayDriverGuid** driverOut) {
    const ScreenInfo screen = queryScreenInfo();
    // Without a known screen there is no mode list to offer, so this counts as a cancelled choice
    // and no dialog appears.
    if (!screen.known) return kScreenModeCancelled;
    VideoMode dialog(wxGetApp().mainWnd,
                     fullScreenModeList(screen.width, screen.height, screen.bitsPerPixel));
    dialog.ShowModal();
    // The choice is read from the dialog object, not from ShowModal's return value, so the dialog
    // must still exist here.
    const PackedScreenMode mode = dialog.result();
    // driverOut may be null. A cancelled choice leaves the caller's driver as it was; an accepted
    // one sets it to null, the default driver.
    if (mode != kScreenModeCancelled && driverOut) *driverOut = nullptr;
    return mode;
}

// The toolkit's key for a Windows virtual-key code of input.get, or 0 for none.
wxKeyCode toolkitKeyOf(int vk) {
    // Virtual-key codes for digits and capital letters equal their ASCII values, which the toolkit
    // also uses, so they pass through unchanged.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return wxKeyCode(vk);
    // The numeric keypad digits are consecutive on both sides: 101 is 5 past 96 and becomes
    // WXK_NUMPAD5.
    if (vk >= 96 && vk <= 105) return wxKeyCode(WXK_NUMPAD0 + (vk - 96));
    // Function keys F1 to F24 are consecutive too: 123 is 11 past 112 and becomes WXK_F12.
    if (vk >= 112 && vk <= 135) return wxKeyCode(WXK_F1 + (vk - 112));
    // The codes without a common offset are listed one by one. Those from 186 up are punctuation
    // keys, given by the characters they carry on a US keyboard.
    static const struct {
        int vk;
        int key;
    } keys[] = {{8, WXK_BACK},
                {9, WXK_TAB},
                {13, WXK_RETURN},
                {16, WXK_SHIFT},
                {17, WXK_CONTROL},
                {18, WXK_ALT},
                {19, WXK_PAUSE},
                {20, WXK_CAPITAL},
                {27, WXK_ESCAPE},
                {32, WXK_SPACE},
                {33, WXK_PAGEUP},
                {34, WXK_PAGEDOWN},
                {35, WXK_END},
                {36, WXK_HOME},
                {37, WXK_LEFT},
                {38, WXK_UP},
                {39, WXK_RIGHT},
                {40, WXK_DOWN},
                {45, WXK_INSERT},
                {46, WXK_DELETE},
                {106, WXK_NUMPAD_MULTIPLY},
                {107, WXK_NUMPAD_ADD},
                {109, WXK_NUMPAD_SUBTRACT},
                {110, WXK_NUMPAD_DECIMAL},
                {111, WXK_NUMPAD_DIVIDE},
                {144, WXK_NUMLOCK},
                {145, WXK_SCROLL},
                {186, ';'},
                {187, '='},
                {188, ','},
                {189, '-'},
                {190, '.'},
                {191, '/'},
                {192, '`'},
                {219, '['},
                {220, '\\'},
                {221, ']'},
                {222, '\''}};
    for (const auto& k : keys)
        if (k.vk == vk) return wxKeyCode(k.key);
    return wxKeyCode(0);
}

// Answers for mouse buttons as well as keys, because virtual-key codes 1, 2 and 4 are the left,
// right and middle buttons. These are tested first, since toolkitKeyOf has no entry for them and
// would report them as up.
bool virtualKeyDown(int vk) {
    const wxMouseState mouse = wxGetMouseState();
    if (vk == 1) return mouse.LeftIsDown();
    if (vk == 2) return mouse.RightIsDown();
    if (vk == 4) return mouse.MiddleIsDown();
    const wxKeyCode key = toolkitKeyOf(vk);
    // A code without a toolkit key gives 0 and counts as not pressed; the test keeps that 0 from
    // reaching wxGetKeyState.
    return key != 0 && wxGetKeyState(key);
}

// Kind 0 shows OK, kind 1 Yes and No, and any other value Yes, No and Cancel. The result is 1 for
// No, 2 for Cancel and 0 for the rest, so OK and Yes give the same answer.
int luaPopup(wxWindow* parent, const std::string& caption, const std::string& text, int kind) {
    const long buttons = kind == 0 ? wxOK : kind == 1 ? wxYES_NO : wxYES_NO | wxCANCEL;
    wxMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        buttons | (kind == 0 ? wxICON_INFORMATION : wxICON_QUESTION));
    const int answer = box.ShowModal();
    return answer == wxID_NO ? 1 : answer == wxID_CANCEL ? 2 : 0;
}

// Builds the dialog on the stack, runs it and destroys it before returning, so only the return
// code survives. Dialogs that must be asked for a result afterwards are built by hand instead.
// Arguments are forwarded, so one passed by reference can still carry changes back to the caller.
template <class Dialog, class... Args> int showModal(Args&&... args) {
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.ShowModal();
}

} // namespace

// Runs the dialog a command asks for, with its return code dropped. The switch has no default, so
// a new CommandDialog value does nothing until it gets a case here.
void MainWnd::showCommandDialog(CommandDialog which) {
    switch (which) {
    case CommandDialog::RomInformation:
        // The running machine decides which dialog and which ROM buffer are used: kind 1 takes the
        // GB cartridge, any other the GBA buffer. A null buffer is passed with size 0 so that a
        // stale length is not used with it.
        if (machineKind == 1)
            showModal<RomInfoGB>(this, gbCartRom, gbCartRom ? size_t(gbCartRomLength) : 0);
        else
            showModal<RomInfoGBA>(this, romBuffer, romBuffer ? size_t(romSize) : 0);
        break;
    case CommandDialog::BugReport: showModal<BugReport>(this); break;
    case CommandDialog::About: showModal<AboutDialog>(); break;
    case CommandDialog::TextOptions: showModal<TextOptions>(this); break;
    case CommandDialog::Directories: showModal<Directories>(this); break;
    case CommandDialog::Associate: showModal<Associate>(this); break;
    case CommandDialog::FullScreenMaxScale: showModal<MaxScale>(this); break;
    case CommandDialog::PlayMovie: showModal<MovieOpen>(this); break;
    case CommandDialog::RecordMovie: showModal<MovieCreate>(this); break;
    case CommandDialog::CheatList: showCheatList(this); break;
    }
}

void MainWnd::reloadMainMenu() {
    // The command line's "-hideMenu" keeps the menu away.
    if (appCore.hideMenuFromCommandLine) return;
    // Noted before the rebuild, because buildMenuBar attaches the new bar and would make a hidden
    // menu appear; it is taken off again below.
    const bool shown = GetMenuBar() != nullptr;
    // buildMenuBar overwrites menuBar_, so the old pointer has to be saved first or the bar would
    // leak.
    wxMenuBar* old = menuBar_;
    buildMenuBar();
    if (!shown) SetMenuBar(nullptr);
    // Freed only once the new bar has taken its place, so the frame does not hold a pointer to a
    // deleted bar. A bar that was hidden is not attached to the frame, so nothing else would free
    // it.
    delete old;
}

// Gathers the window's answers into one set of hooks, which the constructor passes to the command
// groups and then installs. Many of the lambdas hold this, so they must not be called after the
// window is gone; the destructor clears the installed set.
CommandHooks MainWnd::makeCommandHooks() {
    CommandHooks h;
    h.chooseFile = [this](const FileChoice& c) { return chooseFile(this, c); };
    h.askYesNo = [this](const std::string& text, const std::string& caption) {
        // No is the default button here, so pressing Enter straight away declines.
        return ask(this, text, caption, wxYES_NO | wxNO_DEFAULT);
    };
    h.askOkCancel = [this](const std::string& text, const std::string& caption) {
        return ask(this, text, caption, wxOK | wxCANCEL);
    };
    h.askAbortRetryIgnore = [this](const std::string& text, const std::string& caption) {
        return askAbortRetryIgnore(this, text, caption);
    };
    h.showDialog = [this](CommandDialog which) { showCommandDialog(which); };
    // Each debug window has its own opener and gets this window as its parent. The GBA and GB
    // variants are separate values, so the choice between them is made by the caller, not here.
    h.openDebugWindow = [this](DebugWindow which) {
        switch (which) {
        case DebugWindow::GbaDisassembly: openGbaDisassembly(this); break;
        case DebugWindow::GbDisassembly: openGbDisassembly(this); break;
        case DebugWindow::GbaMemoryViewer: openGbaMemoryViewer(this); break;
        case DebugWindow::GbMemoryViewer: openGbMemoryViewer(this); break;
        case DebugWindow::IoViewer: openIoViewer(this); break;
        case DebugWindow::Logging: showLoggingWindow(this); break;
        case DebugWindow::GbaPaletteViewer: openGbaPaletteViewer(this); break;
        case DebugWindow::GbPaletteViewer: openGbPaletteViewer(this); break;
        case DebugWindow::GbaMapViewer: openGbaMapViewer(this); break;
        case DebugWindow::GbMapViewer: openGbMapViewer(this); break;
        case DebugWindow::GbaTileViewer: openGbaTileViewer(this); break;
        case DebugWindow::GbTileViewer: openGbTileViewer(this); break;
        case DebugWindow::GbaOamViewer: openGbaOamViewer(this); break;
        case DebugWindow::GbOamViewer: openGbOamViewer(this); break;
        }
    };
    h.editRewindSettings = [this] {
        // The stored timer is divided by 6 in floating point, so fractions survive: 15 is shown as
        // 2.5, where integer division would give 2.
        RewindInterval dialog(this, float(appCore.rewindTimer / 6.0), appCore.rewindSlots);
        return dialog.run();
    };
    h.exportSharkSnapshot = [this](const std::string& path, const std::string& title) {
        showModal<ExportGSASnapshot>(path, title, this);
    };
    // Any non-zero return code keeps the mode, unlike the neighbouring hooks that compare with
    // wxID_OK.
    h.keepVideoMode = [this] { return showModal<ModeConfirm>(this) != 0; };
    h.chooseLanguage = [this] { return showModal<LangSelect>(this) == wxID_OK; };
    h.showCheatSearch = [this](bool modal) { showCheatSearch(this, modal); };
    h.chooseCodeFileGame = chooseCodeFileGame;
    // Plain functions are stored directly because they need no captured window: this one and the
    // next two look up the main window as parent each time they run.
    h.chooseArchiveMember = chooseArchiveMember;
    h.archiveWarning = archiveWarning;
    h.pickDirectDrawMode = pickVideoMode;
    h.chooseThrottle = [this] {
        Throttle dialog(this);
        return dialog.run();
    };
    // The edit is passed on by reference, so the dialog works on the caller's object. The result
    // only tells whether OK ended it.
    h.editGbColors = [this](GbColorsEdit& edit) {
        return showModal<GbColors>(this, edit) == wxID_OK;
    };
    h.ctrlHeld = [] { return wxGetKeyState(WXK_CONTROL); };

    h.editKeyBindings = [this] {
        // The tree shows the plain texts of the built-in menu.
        AccelEditor::run(this, parseMenuTemplate(builtInMenuTemplate()), acceleratorManager);
    };
    // The input driver is looked up when the command runs, not when the hook is made, so a driver
    // replaced in between is picked up.
    h.configureJoypad = [this](int controller) {
        showModal<JoypadConfig>(this, wxGetApp().activeInput, controller);
    };
    h.configureMotionSensor = [this] { showModal<MotionConfig>(this, wxGetApp().activeInput); };
    // Close sends a close event, so onClose still runs and the user can cancel there. The caller
    // cannot take the window as gone after this.
    h.closeWindow = [this] { Close(); };
    h.minimizeWindow = [this] { Iconize(true); };
    h.maximizeWindow = [this] { Maximize(true); };
    // Detaching the bar does not destroy it: menuBar_ keeps the pointer, which is how the next
    // toggle can put the same bar back.
    h.toggleMenuBar = [this] { SetMenuBar(GetMenuBar() ? nullptr : menuBar_); };
    h.hideMenuBar = [this] { SetMenuBar(nullptr); };
    h.connectGdb = [this] { return runGdbConnectDialogs(this); };
    h.setStayOnTop = [this](bool onTop) {
        const long style = GetWindowStyleFlag();
        // Only the stay-on-top bit changes; the frame's other style bits are carried over.
        SetWindowStyleFlag(onTop ? style | wxSTAY_ON_TOP : style & ~long(wxSTAY_ON_TOP));
    };
    h.setTitle = [this](const std::string& title) { SetTitle(wxString::FromUTF8(title)); };
    h.applyVideoMode = [this](int mode) { applyVideoMode(mode); };
    h.changeRenderMethod = [] { wxGetApp().changeRenderMethod(); };
    // Fetched again on each call, because a pointer captured here would go stale once the active
    // display is replaced.
    h.display = [] { return wxGetApp().activeDisplay; };
    h.syncDriverSettings = syncDriverSettings;
    h.openFaqPage = [] {
        const wxLogNull quiet; // no box of the toolkit's when no browser comes up
        wxLaunchDefaultBrowser(ZUB_FAQ_URL);
    };
    // The work is queued and runs from the event loop after the current handler has returned, so
    // the caller must not count on its effects at once.
    h.runLater = [this](std::function<void()> work) { CallAfter(std::move(work)); };
    // The menu is rebuilt after the command that asked for it has finished with its item.
    h.reloadMenu = [this] { CallAfter([this] { reloadMainMenu(); }); };
    h.redraw = [this] { Refresh(true); };
    h.openRamSearch = [this] { ::openRamSearch(this); };
    h.openRamWatch = [this] { ::openRamWatch(this); };
    h.openLuaWindow = [this] { LuaScript::open(this); };
    h.closeLuaWindow = [] {
        // There may be no script window, in which case the request does nothing.
        if (LuaScript* w = LuaScript::current()) w->Close();
    };
    h.luaWindowOpen = [] { return LuaScript::current() != nullptr; };
    return h;
}

// Builds the window side of the Lua host. Several hooks hold this, so they are cleared both when
// the window closes and in its destructor.
LuaWindowHooks MainWnd::makeLuaWindowHooks() {
    LuaWindowHooks h;
    h.openWindow = [this]() -> LuaScriptView* { return LuaScript::open(this); };
    // The caption comes first here but second in ask, so the two are swapped in the call. Both are
    // strings, and the compiler would not notice a mix-up.
    h.askYesNo = [this](const std::string& caption, const std::string& text) {
        return ask(this, text, caption, wxYES_NO);
    };
    h.popup = [this](const std::string& caption, const std::string& text, int kind) {
        return luaPopup(this, caption, text, kind);
    };
    h.keyDown = virtualKeyDown;
    h.mouse = [this](int& x, int& y, int& clientWidth, int& clientHeight) {
        // The position is relative to the client area and is not clamped: with the client origin
        // at (100, 80), a pointer at (90, 100) gives (-10, 20). The client size goes along so that
        // the caller can scale or reject it.
        const wxPoint p = ScreenToClient(wxGetMousePosition());
        const wxSize client = GetClientSize();
        x = p.x;
        y = p.y;
        clientWidth = client.x;
        clientHeight = client.y;
    };
    h.aviFrameCount = [] {
        // Both the flag and the pointer are tested before the recorder is used; -1 tells "not
        // recording" apart from a recording with 0 frames written.
        if (!captureState.aviRecording || !captureState.aviRecorder) return -1;
        return captureState.aviRecorder->countFramesWritten();
    };
    h.aviSetPaused = [](bool paused) {
        // Pausing or resuming without an active recording is ignored, and the request is not
        // remembered for a later one.
        if (captureState.aviRecording && captureState.aviRecorder)
            captureState.aviRecorder->setRecordingPaused(paused);
    };
    return h;
}
