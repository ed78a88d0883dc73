// The main window: its events, its menu bar from the menu template, its commands and keys.
// The commands come from the command files; the window forwards menu and key events to them.
#include "app/wx/MainWnd.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "app/AppCore.h"
#include "app/accelerator_keys.h"
#include "app/accelerator_manager.h"
#include "app/capture_commands.h"
#include "app/cheat_commands.h"
#include "app/cursor_hiding.h"
#include "app/debug_commands.h"
#include "app/dialogs/KeyEventCodes.h"
#include "app/dialogs/RamSearch.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/IDisplay.h"
#include "app/drivers/ISound.h"
#include "app/drivers/SdlSound.h"
#include "app/drivers/X11SdlInput.h"
#include "app/file_commands.h"
#include "app/frame_services.h"
#include "app/gdb_commands.h"
#include "app/help_commands.h"
#include "app/input_commands.h"
#include "app/language.h"
#include "app/lua_window.h"
#include "app/movie_commands.h"
#include "app/movie_drop_commands.h"
#include "app/options_commands.h"
#include "app/preferences.h"
#include "app/ram_tool_commands.h"
#include "app/ram_watch.h"
#include "app/rewind_commands.h"
#include "app/screen_messages.h"
#include "app/state_commands.h"
#include "app/tools_commands.h"
#include "app/video_commands.h"
#include "app/wx/Zub.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

// The toolkit takes item ids below 0x7FFF only: menu items carry the command id less this.
constexpr int kWxIdOffset = 30000;
constexpr int kFirstCommand = 1, kLastCommand = 0xEFFF - kWxIdOffset;

class DropTarget : public wxFileDropTarget {
public:
    explicit DropTarget(MainWnd* window) : window_(window) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        if (names.empty()) return false;
        // Let the drop finish before a game opens (the open may show boxes).
        const std::string path = names[0].utf8_string().substr(0, 1024);
        window_->CallAfter([w = window_, path] {
            // A script opens its window and runs (a game is asked for first when none runs).
            if (isLuaScriptFile(path)) {
                silenceSoundBuffer();
                openDroppedLuaScript(installedCommandHooks(), path);
                return;
            }
            if (isMovieFile(path)) {
                silenceSoundBuffer();
                playDroppedMovie(installedCommandHooks(), path);
                return;
            }
            if (openDroppedFile(path)) w->Raise();
        });
        return true;
    }

private:
    MainWnd* window_;
};

bool romRunning() {
    return romLoaded != 0;
}

// An item's text with its shortcut's text after a tab.
wxString itemLabel(const std::string& text, int id) {
    const std::string keys = acceleratorText(id);
    return wxString::FromUTF8(keys.empty() ? text : text + "\t" + keys);
}

} // namespace

MainWnd::MainWnd()
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(appCore.titlePrefix),
              wxPoint(appCore.windowX, appCore.windowY), wxDefaultSize) {
    SetBackgroundColour(*wxBLACK);
    const CommandHooks hooks = makeCommandHooks();
    addFileCommands(commands, hooks);
    addStateCommands(commands, hooks);
    addRewindCommands(commands, hooks);
    addVideoCommands(commands, hooks);
    addOptionsCommands(commands, hooks);
    addMovieCommands(commands, hooks);
    addToolsCommands(commands, hooks);
    addCaptureCommands(commands, hooks);
    addGdbCommands(commands, hooks);
    addCheatCommands(commands, hooks);
    addDebugCommands(commands, hooks);
    addHelpCommands(commands, hooks);
    addInputSetupCommands(commands, hooks);
    addRamToolCommands(commands, hooks);
    installCommandHooks(hooks);
    installRamTools(this);
    // The built-in keys, then the user's stored ones, before the menu shows them.
    startAcceleratorManager(parseMenuTemplate(builtInMenuTemplate()));
    acceleratorManager.shortcutsChanged = [this] {
        if (!menuBar_) return;
        for (size_t i = 0; i < menuBar_->GetMenuCount(); i++)
            writeShortcutsIntoMenu(menuBar_->GetMenu(i), kWxIdOffset);
    };
    installLuaWindowHooks(makeLuaWindowHooks());
    if (appCore.alwaysOnTop) SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    buildMenuBar();
    SetDropTarget(new DropTarget(this));
    Bind(wxEVT_MENU, &MainWnd::onMenu, this, kFirstCommand, kLastCommand);
    Bind(wxEVT_UPDATE_UI, &MainWnd::onUpdateUi, this, kFirstCommand, kLastCommand);
    Bind(wxEVT_CLOSE_WINDOW, &MainWnd::onClose, this);
    Bind(wxEVT_MOVE, &MainWnd::onMove, this);
    Bind(wxEVT_SIZE, &MainWnd::onSize, this);
    Bind(wxEVT_ACTIVATE, &MainWnd::onActivate, this);
    Bind(wxEVT_PAINT, &MainWnd::onPaint, this);
    Bind(wxEVT_CHAR_HOOK, &MainWnd::onCharHook, this);
    Bind(wxEVT_MENU_OPEN, &MainWnd::onMenuOpen, this);
    Bind(wxEVT_MENU_CLOSE, &MainWnd::onMenuClose, this);
    wxTheApp->Bind(wxEVT_ACTIVATE_APP, &MainWnd::onActivateApp, this);
    // The display's canvas covers the client area and takes the mouse: its moves reach the
    // window through the application.
    wxTheApp->Bind(wxEVT_MOTION, &MainWnd::onMouseActivity, this);
    Bind(wxEVT_CONTEXT_MENU, &MainWnd::onMouseActivity, this);
}

MainWnd::~MainWnd() {
    wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &MainWnd::onActivateApp, this);
    wxTheApp->Unbind(wxEVT_MOTION, &MainWnd::onMouseActivity, this);
    acceleratorManager.shortcutsChanged = nullptr;
    clearLuaWindowHooks();
    clearCommandHooks();
    Zub& app = wxGetApp();
    if (app.mainWnd == this) app.mainWnd = nullptr;
}

// ---- Menu

wxMenu* MainWnd::buildMenu(const std::vector<MenuNode>& nodes) {
    auto* menu = new wxMenu();
    for (const MenuNode& node : nodes) {
        if (node.kind == MenuNode::Separator) {
            menu->AppendSeparator();
        } else if (node.kind == MenuNode::Popup) {
            menu->AppendSubMenu(buildMenu(node.children), wxString::FromUTF8(node.text));
        } else {
            std::string label = node.text;
            if (const LanguagePack* pack = currentLanguagePack())
                if (const std::string* t = pack->menuText(node.id)) label = *t;
            menu->Append(node.id - kWxIdOffset, itemLabel(label, node.id), wxEmptyString,
                         commands.isCheckable(node.id) ? wxITEM_CHECK : wxITEM_NORMAL);
        }
    }
    return menu;
}

void MainWnd::buildMenuBar() {
    std::vector<MenuNode> menu = parseMenuTemplate(builtInMenuTemplate());
    auto* bar = new wxMenuBar();
    for (const MenuNode& top : menu)
        if (top.kind == MenuNode::Popup)
            bar->Append(buildMenu(top.children), wxString::FromUTF8(top.text));
    menuBar_ = bar;
    SetMenuBar(bar);
}

void MainWnd::onMenu(wxCommandEvent& event) {
    // A picked item has closed its menus, whatever close events are still to come.
    wxGetApp().openMenus.clear();
    commands.execute(event.GetId() + kWxIdOffset);
}

void MainWnd::onUpdateUi(wxUpdateUIEvent& event) {
    const int id = event.GetId() + kWxIdOffset;
    const CommandUiState s = commands.update(id);
    event.Enable(s.enabled);
    if (commands.isCheckable(id)) event.Check(s.checked);
    if (s.hasText) event.SetText(itemLabel(s.text, id)); // a renamed item keeps its shortcut
}

void MainWnd::onMenuOpen(wxMenuEvent& event) {
    // No frame runs while a menu is open, as none runs under a modal dialog.
    wxGetApp().openMenus.insert(event.GetMenu());
    // No sound while a menu is open.
    if (ISound* s = wxGetApp().activeSound; s && s->isSoundPlaying()) {
        s->pauseSoundOutput();
        soundStartPending = 1;
    }
    event.Skip();
}

void MainWnd::onMenuClose(wxMenuEvent& event) {
    wxGetApp().openMenus.erase(event.GetMenu());
    event.Skip();
}

void MainWnd::onCharHook(wxKeyEvent& event) {
    // The key's command through the accelerator table; Shift, Ctrl or Alt pressed alone
    // also run every command bound to that modifier without a key. A key command runs
    // only when its update leaves it enabled; when none ran the key goes on.
    bool ran = false;
    for (int id :
         acceleratorCommandsOfKey(virtualKeyOfKeyEvent(event), modifierFlagsOfKeyEvent(event)))
        ran |= commands.execute(id);
    if (ran) return;
    event.Skip();
}

// ---- Geometry

void MainWnd::applyVideoMode(int mode) {
    writeIntPreference("video", mode);
    if (mode == 7) {
        writeIntPreference("fsWidth", appCore.fsWidth);
        writeIntPreference("fsHeight", appCore.fsHeight);
        writeIntPreference("fsColorDepth", appCore.fsColorDepth);
    }
    appCore.videoMode = mode;
    int width = 240, height = 160;
    if (romLoaded) getSystemScreenSize(width, height);
    if (isFullScreenMode(mode)) {
        if (!IsFullScreen()) ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
        const wxSize client = GetClientSize();
        drawArea = drawAreaForMode(mode, width, height, client.x, client.y, appCore.stretch,
                                   appCore.fsMaxScale);
    } else {
        if (IsFullScreen()) ShowFullScreen(false);
        drawArea = drawAreaForMode(mode, width, height, 0, 0, false, 0);
        SetClientSize(drawArea.width, drawArea.height);
    }
    computePresentRect();
    chooseFrameBlender();
    chooseImageFilter();
    Refresh(true);
}

void MainWnd::computePresentRect() {
    const wxSize client = GetClientSize();
    PresentRect r =
        presentRectFor(appCore.videoMode, 0, 0, drawArea, client.x, client.y, appCore.stretch, 0);
    if (!isFullScreenMode(appCore.videoMode)) {
        int width = 240, height = 160;
        if (romLoaded) getSystemScreenSize(width, height);
        r = keepAspect(r, width, height);
    }
    DisplaySettings& s = displaySettings;
    s.presentRect = {r.left, r.top, r.right, r.bottom};
    // The GL back-ends draw into a canvas of the picture's size at the rectangle's corner.
    s.drawAreaWidth = r.right - r.left;
    s.drawAreaHeight = r.bottom - r.top;
    s.videoMode = appCore.videoMode;
    if (IDisplay* d = wxGetApp().activeDisplay)
        d->resizeWindowArea(r.right - r.left, r.bottom - r.top);
}

// ---- Window events

void MainWnd::onClose(wxCloseEvent& event) {
    if (closing) return;
    // The close box too asks for a changed watch list; Cancel keeps the program running.
    if (event.CanVeto() && !askSaveWatchChanges()) {
        event.Veto();
        return;
    }
    closing = true;
    // A script stops (its exit function runs) while its game and its window are still there.
    clearLuaWindowHooks();
    appCore.quitting = true;
    // Settings and battery are written before the display's canvas goes with the window.
    wxGetApp().shutDown();
    Destroy();
}

void MainWnd::onMove(wxMoveEvent& event) {
    event.Skip();
    if (IsIconized() || IsMaximized() || IsFullScreen()) return;
    const wxPoint p = GetPosition();
    if (p.x == appCore.windowX && p.y == appCore.windowY) return;
    appCore.windowX = p.x;
    appCore.windowY = p.y;
    computePresentRect();
    writeIntPreference("windowX", p.x);
    writeIntPreference("windowY", p.y);
}

void MainWnd::onSize(wxSizeEvent& event) {
    event.Skip();
    if (IsIconized() || isFullScreenMode(appCore.videoMode)) {
        if (isFullScreenMode(appCore.videoMode)) {
            int width = 240, height = 160;
            if (romLoaded) getSystemScreenSize(width, height);
            const wxSize client = GetClientSize();
            drawArea = drawAreaForMode(appCore.videoMode, width, height, client.x, client.y,
                                       appCore.stretch, appCore.fsMaxScale);
            computePresentRect();
        }
        return;
    }
    const wxSize client = GetClientSize();
    drawArea = {client.x, client.y};
    computePresentRect();
    requestRepaint();
}

void MainWnd::onActivate(wxActivateEvent& event) {
    event.Skip();
    // Keys reach the command table (and a binding on a modifier alone) only through a
    // focused window of ours; the toolkit's menu shortcuts work without one, the rest not.
    if (event.GetActive() && !wxWindow::FindFocus()) SetFocus();
    Zub& app = wxGetApp();
    const bool active = event.GetActive() && !IsIconized();
    app.appActive = active || !appCore.pauseWhenInactive;
    if (appCore.muteWhenInactive) soundSettings.mutedWhileInactive = !active;
    inputSettings.inputAccepted =
        active || (!appCore.pauseWhenInactive && appCore.enableBackgroundInput);
    if (app.appActive) {
        if (app.activeInput) app.activeInput->acquireInputDevices();
    } else {
        forgetFrameHistory();
    }
    if (!romRunning()) return;
    if (emulationPaused)
        Refresh(false);
    else if (app.appActive) {
        if (app.activeSound) app.activeSound->resumeSoundOutput();
        soundStartPending = 0;
    } else {
        haltSoundBuffer();
    }
}

void MainWnd::onActivateApp(wxActivateEvent& event) {
    event.Skip();
    // Back from another program in full screen, a flipping surface starts from a clear screen.
    if (event.GetActive() && isFullScreenMode(appCore.videoMode) && appCore.tripleBuffering)
        if (IDisplay* d = wxGetApp().activeDisplay) d->blankScreen();
}

void MainWnd::onMouseActivity(wxEvent& event) {
    event.Skip();
    auto* over = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!over || wxGetTopLevelParent(over) != this) return;
    if (cursorHidden_) setCursorEverywhere(*wxSTANDARD_CURSOR);
    cursorHidden_ = false;
    noteCursorActivity(appCore.videoMode);
}

void MainWnd::hideCursor() {
    setCursorEverywhere(wxCursor(wxCURSOR_BLANK));
    cursorHidden_ = true;
}

void MainWnd::setCursorEverywhere(const wxCursor& cursor) {
    SetCursor(cursor);
    for (wxWindow* child : GetChildren())
        child->SetCursor(cursor);
}

void MainWnd::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (romRunning() && (!wxGetApp().appActive || emulationPaused) && !appCore.quitting)
        presentFrameAndRefresh();
}
