// The main window: its events, its menu bar from the menu template, its commands and keys.
#include "app/wx/MainWnd.h"

#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/accelerator_keys.h"
#include "app/dialogs/FileDlg.h"
#include "app/display_text.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/IDisplay.h"
#include "app/drivers/ISound.h"
#include "app/drivers/SdlSound.h"
#include "app/drivers/X11SdlInput.h"
#include "app/frame_services.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/movie_commands.h"
#include "app/preferences.h"
#include "app/rom_session.h"
#include "app/screen_messages.h"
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
        window_->CallAfter([w = window_, path] { w->openDroppedFile(path); });
        return true;
    }

private:
    MainWnd* window_;
};

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
}

// Windows virtual-key codes of the keys the shortcuts use.
u16 virtualKeyOf(const wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    if (k >= 'a' && k <= 'z') return u16(k - 'a' + 'A');
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return u16(k);
    if (k >= WXK_F1 && k <= WXK_F24) return u16(0x70 + (k - WXK_F1));
    if (k == WXK_PAUSE) return 0x13;
    if (k == WXK_ESCAPE) return 27;
    // Punctuation keys by where they sit, whatever the layout prints on them.
    // ('[' and ']' of the frame search among them.)
    return oemVirtualKeyOfXKeycode(int(event.GetRawKeyFlags()));
}

u8 modifiersOf(const wxKeyEvent& event) {
    u8 m = 0;
    if (event.ShiftDown()) m |= kModShift;
    if (event.ControlDown()) m |= kModCtrl;
    if (event.AltDown()) m |= kModAlt;
    return m;
}

// The "Choose File" dialog: the archive's candidates in sorted order, the first selected.
int chooseArchiveMember(const ArchiveFile& file, const std::vector<ArchiveCandidate>& candidates) {
    wxArrayString names;
    for (const auto& c : candidates)
        names.Add(wxString::FromUTF8(boundedDisplayText(c.name, 255)));
    wxSingleChoiceDialog dialog(
        wxGetApp().mainWnd, "",
        wxString::FromUTF8("Choose File in " + file.formatName() + " Archive"), names);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return -1;
    const int i = dialog.GetSelection();
    return i >= 0 && i < int(candidates.size()) ? candidates[size_t(i)].index : -1;
}

bool archiveWarning(const std::string& text, const std::string& caption, bool okCancel) {
    wxMessageDialog box(wxGetApp().mainWnd, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        okCancel ? (wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING)
                                 : (wxOK | wxICON_WARNING));
    return box.ShowModal() == wxID_OK;
}

bool romRunning() {
    return romLoaded != 0;
}

} // namespace

MainWnd::MainWnd()
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(appCore.titlePrefix),
              wxPoint(appCore.windowX, appCore.windowY), wxDefaultSize) {
    SetBackgroundColour(*wxBLACK);
    registerCommands();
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
    archiveMemberChooser = chooseArchiveMember;
    archiveWarningBox = archiveWarning;
    romSessionHooks.redraw = [] {
        if (MainWnd* w = wxGetApp().mainWnd) w->Refresh(true);
    };
}

MainWnd::~MainWnd() {
    romSessionHooks = {};
    archiveMemberChooser = nullptr;
    archiveWarningBox = nullptr;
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
            const std::string keys = acceleratorText(node.id);
            if (!keys.empty()) label += "\t" + keys;
            menu->Append(node.id - kWxIdOffset, wxString::FromUTF8(label), wxEmptyString,
                         checkItems_.count(node.id) ? wxITEM_CHECK : wxITEM_NORMAL);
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

void MainWnd::registerCommands() {
    CommandTable& c = commands;
    const auto always = [](int, CommandUiState&) {};
    const auto whenRom = [](int, CommandUiState& s) { s.enabled = romRunning(); };
    c.add(
        57601,
        [this](int) {
            if (askForRomFile(false)) openRomFile(false);
        },
        always);
    c.add(
        40135,
        [this](int) {
            if (askForRomFile(true)) openRomFile(false);
        },
        always);
    c.addRange(
        57616, 57625,
        [](int id) {
            const size_t n = size_t(id - 57616);
            if (n >= appCore.recentRoms.size() || appCore.recentRoms[n].empty()) return;
            appCore.romFileName = appCore.recentRoms[n];
            openRomFile(false);
        },
        [](int id, CommandUiState& s) {
            bool enabled = false;
            std::string text = recentItemText(id - 57615, enabled);
            const std::string keys = acceleratorText(id);
            if (!keys.empty()) text += "\t" + keys;
            s.setText(text);
            s.enabled = enabled;
        });
    c.add(
        40109,
        [this](int) {
            zeroPlaybackBuffer();
            wxMessageDialog box(this, "Really clear your recent ROMs list?",
                                wxString::FromUTF8(loadResourceString(116)),
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
            if (box.ShowModal() == wxID_YES) appCore.recentRoms.clear();
        },
        always);
    checkItems_.insert(40162);
    c.add(
        40162, [](int) { appCore.recentFreeze = !appCore.recentFreeze; },
        [](int, CommandUiState& s) { s.checked = appCore.recentFreeze; });
    checkItems_.insert(40014);
    c.add(
        40014, [](int) { setEmulationPaused(!emulationPaused); },
        [](int, CommandUiState& s) { s.checked = emulationPaused != 0; });
    c.add(
        40137,
        [](int) {
            emulationPaused = 0;
            restartSoundBuffer();
            soundStartPending = 0;
            frameStepPending = 1;
        },
        whenRom);
    c.add(
        40018, [](int) { resetGameCommand(); }, whenRom);
    c.add(
        57602, [](int) { closeRomFile(false); }, whenRom);
    c.add(
        40002, [this](int) { Close(); }, always);
    c.add(
        40263, [this](int) { SetMenuBar(GetMenuBar() ? nullptr : menuBar_); },
        [](int, CommandUiState& s) { s.enabled = isFullScreenMode(appCore.videoMode); });
    registerVideoCommands();
    registerHelpCommands();
    registerStateCommands();
    registerRewindCommands();
    registerMovieCommands();
}

void MainWnd::onMenu(wxCommandEvent& event) {
    commands.execute(event.GetId() + kWxIdOffset);
}

void MainWnd::onUpdateUi(wxUpdateUIEvent& event) {
    const int id = event.GetId() + kWxIdOffset;
    const CommandUiState s = commands.update(id);
    event.Enable(s.enabled);
    if (checkItems_.count(id)) event.Check(s.checked);
    if (s.hasText) event.SetText(wxString::FromUTF8(s.text));
}

void MainWnd::onMenuOpen(wxMenuEvent& event) {
    // No sound while a menu is open.
    if (ISound* s = wxGetApp().activeSound; s && s->isSoundPlaying()) {
        s->pauseSoundOutput();
        soundStartPending = 1;
    }
    event.Skip();
}

void MainWnd::onCharHook(wxKeyEvent& event) {
    const int id = findAcceleratorCommand(virtualKeyOf(event), modifiersOf(event));
    // A key command runs only when its update leaves it enabled; otherwise the key goes on.
    if (id && commands.execute(id)) return;
    event.Skip();
}

// ---- Files

bool MainWnd::askForRomFile(bool gameBoy) {
    int filterIndex = readIntPreference("selectedFilter", 0);
    if (filterIndex < 0 || filterIndex > 2) filterIndex = 0;
    std::string filter = loadResourceString(104);
    for (char& ch : filter)
        if (ch == '_') ch = '|';
    const std::string key = gameBoy ? "gbromDir" : "romDir";
    std::string directory = readTextPreference(key, "");
    const bool storeDirectory = directory.empty();
    if (directory.empty()) directory = readTextPreference(gameBoy ? "romDir" : "gbromDir", "");
    if (directory.empty()) directory = appCore.programDirectory;
    silenceSoundBuffer();
    FileDlg dialog(this, "", filter.c_str(), filterIndex, "ROM", {}, directory.c_str(),
                   loadResourceString(84).c_str(), false);
    if (dialog.runFileDialog() != 1) return false;
    writeIntPreference("selectedFilter", dialog.getFilterIndex());
    appCore.romFileName = dialog.getPathName();
    if (storeDirectory) writeTextPreference(key, getPathDirectory(appCore.romFileName));
    return true;
}

void MainWnd::openDroppedFile(const std::string& path) {
    silenceSoundBuffer();
    const std::string ext = lowerExtension(path);
    // Scripts, movies and watch lists are opened by their own windows, which are not here.
    if (ext == ".lua" || ext == ".zuf" || ext == ".wch") return;
    appCore.romFileName = path;
    if (openRomFile(false)) Raise();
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

void MainWnd::applyWindowSizeCommand(int id) {
    bool always = false;
    const int mode = videoModeForSizeCommand(id, always, appCore.fsWidth, appCore.fsHeight,
                                             appCore.fsColorDepth);
    if (mode != appCore.videoMode || always) applyVideoMode(mode);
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

void MainWnd::onClose(wxCloseEvent&) {
    if (closing) return;
    closing = true;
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
    Zub& app = wxGetApp();
    const bool active = event.GetActive() && !IsIconized();
    app.appActive = active || !appCore.pauseWhenInactive;
    if (appCore.muteWhenInactive) soundSettings.mutedWhileInactive = !active;
    inputSettings.inputAccepted =
        active || (!appCore.pauseWhenInactive && appCore.enableBackgroundInput);
    if (app.appActive) {
        if (app.activeInput) app.activeInput->acquireInputDevices();
    } else {
        appCore.skipNextFrameTiming = true;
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

void MainWnd::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (romRunning() && (!wxGetApp().appActive || emulationPaused) && !appCore.quitting)
        presentFrameAndRefresh();
}
