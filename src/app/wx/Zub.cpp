// The application object and the window's side of the shell's ports.
#include "app/wx/Zub.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/timer.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/capture_commands.h"
#include "app/command_line.h"
#include "app/cursor_hiding.h"
#include "app/dialogs/AviCodecChoice.h"
#include "app/dialogs/PrinterWindow.h"
#include "app/drivers/AVIWrite.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/DriverPorts.h"
#include "app/drivers/IDisplay.h"
#include "app/drivers/SdlSound.h"
#include "app/drivers/VideoLog.h"
#include "app/drivers/X11ScreenSaver.h"
#include "app/drivers/X11SdlInput.h"
#include "app/drivers/wx/DisplayCanvas.h"
#include "app/frame_services.h"
#include "app/game_files.h"
#include "app/preferences.h"
#include "app/render_method.h"
#include "app/rom_session.h"
#include "app/screen_messages.h"
#include "app/screen_saver.h"
#include "app/shell_ports.h"
#include "app/snapshots.h"
#include "app/thread_priority.h"
#include "app/trace_log.h"
#include "app/window_geometry.h"
#include "app/wx/MainWnd.h"
#include "debug/gdb_stub.h"
#include "gb/gb_printer.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

wxIMPLEMENT_APP_NO_MAIN(Zub);

namespace {

// Counts the modal dialogs and message boxes: the toolkit sends idle events inside their
// loops too, and no frame may run while one is open. Every one of them, file dialogs and
// message boxes too, first gets the screen and the sound ready: a full-screen display with
// triple buffering shows its desktop surface so the dialog can be seen, and the sound
// buffer is silenced so it does not repeat while nothing refills it.
class ModalDepthHook : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open; // innermost last

protected:
    int Enter(wxDialog* dialog) override {
        Zub& app = wxGetApp();
        if (appCore.videoMode > 3 && appCore.tripleBuffering && app.activeDisplay)
            app.activeDisplay->yieldToGdi();
        zeroPlaybackBuffer();
        app.modalDepth++;
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {
        wxGetApp().modalDepth--;
        if (!open.empty()) open.pop_back();
    }
};

// Breaks long lines at blanks: the toolkit's own box does not wrap its text.
std::string wrapBoxText(const std::string& text, size_t width) {
    std::string out;
    size_t lineStart = 0, lastBlank = std::string::npos;
    for (size_t i = 0; i < text.size(); i++) {
        out += text[i];
        if (text[i] == '\n') {
            lineStart = out.size();
            lastBlank = std::string::npos;
        } else if (text[i] == ' ') {
            lastBlank = out.size() - 1;
        }
        if (out.size() - lineStart > width && lastBlank != std::string::npos) {
            out[lastBlank] = '\n';
            lineStart = lastBlank + 1;
            lastBlank = std::string::npos;
        }
    }
    return out;
}

class WindowWindowPort : public WindowPort {
public:
    void setTitle(const std::string& text) override {
        if (MainWnd* w = wxGetApp().mainWnd) w->SetTitle(wxString::FromUTF8(text));
    }
    void postRepaint() override {
        if (MainWnd* w = wxGetApp().mainWnd) w->Refresh(false);
    }
    void postQuit() override { wxGetApp().requestQuit(); }
    void applyVideoMode(int mode) override {
        if (MainWnd* w = wxGetApp().mainWnd) w->applyVideoMode(mode);
    }
    void messageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override {
        // The toolkit's own box, not the desktop's: a stop signal can end it (EndModal).
        wxRichMessageDialog box(
            wxGetApp().mainWnd, wxString::FromUTF8(wrapBoxText(text, 72)),
            wxString::FromUTF8(caption),
            wxOK | (icon == MessageBoxIcon::Error ? wxICON_ERROR : wxICON_INFORMATION));
        box.ShowModal();
    }
};

class PreferenceBindingStore : public BindingStore {
public:
    int readInt(const char* key, int fallback) override { return readIntPreference(key, fallback); }
    void writeInt(const char* key, int value) override { writeIntPreference(key, value); }
};

WindowWindowPort windowPort;         // not saved: stateless
PreferenceBindingStore bindingStore; // not saved: stateless
ModalDepthHook* modalHook = nullptr;
ScreenSaverPort* screenSaver = nullptr;
int earlyExitStatus = -1; // set when the start ends before the message loop

// SIGTERM and SIGINT end the program through the window's close, so the battery and the
// settings are written as on any other exit. The same timer repaints a paused game.
volatile std::sig_atomic_t stopSignalled = 0;
void onStopSignal(int) {
    stopSignalled = 1;
}
class StopSignalTimer : public wxTimer {
public:
    void Notify() override;
};
StopSignalTimer* stopTimer = nullptr;

// An open dialog is cancelled first: the window must not go while a dialog it owns runs.
void StopSignalTimer::Notify() {
    Zub& app = wxGetApp();
    // A paused or inactive game's window is redrawn now and then (messages come and go),
    // not on every idle pass, which would keep the processor busy.
    if (romLoaded && app.mainWnd && !appCore.quitting && (emulationPaused || !app.appActive)) {
        refreshWaitingHeadUpTexts();
        app.mainWnd->Refresh(false);
    }
    if (screenSaver)
        checkScreenSaver(*screenSaver,
                         screenSaverHeldOff(romLoaded && !appCore.quitting, emulationPaused,
                                            app.appActive && app.modalDepth == 0));
    if (!stopSignalled) return;
    if (modalHook && !modalHook->open.empty()) {
        // A desktop-native box cannot be ended from here: it is left to the user, and the
        // program quits once it is answered.
        if (wxDialog* dialog = modalHook->open.back(); dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        return;
    }
    wxGetApp().requestQuit();
}

void traceLine(const char* text) {
    writeTraceLog("%s", text);
}

// The drivers' adapters follow every driver change.
void refreshPorts() {
    Zub& app = wxGetApp();
    installDriverPorts(app.activeDisplay, app.activeSound, app.activeInput);
    shellPorts.window = &windowPort;
}

} // namespace

// ---- Services the machines call that belong to the window

bool createSoundDriver() {
    destroySoundDriver();
    syncDriverSettings();
    ISound* sound = makeSdlSound();
    if (!sound || !sound->openSoundOutput()) {
        delete sound;
        return false;
    }
    wxGetApp().activeSound = sound;
    refreshPorts();
    return true;
}

void destroySoundDriver() {
    Zub& app = wxGetApp();
    ISound* sound = app.activeSound;
    app.activeSound = nullptr;
    refreshPorts();
    delete sound;
    soundOutputOpen = 0;
}

void submitSoundFrame(const s16*, int) {
    if (ISound* s = wxGetApp().activeSound) s->submitSoundFrame();
}

void zeroPlaybackBuffer() {
    if (ISound* s = wxGetApp().activeSound) s->zeroPlaybackBuffer();
}

// The save is set aside, not deleted: a movie must never cost the player a save.
void deleteBatteryForRom() {
    setBatteryFileAside(batteryFileForRom());
}

bool reopenRomForMovie() {
    appCore.romFileName = appCore.loadedRomFileName;
    return openRomFile(true);
}

void closeRom() {
    closeRomFile(false);
}

void showPrinterPage() {
    // One modal window per page: the printer goes on with its next packet once it closes.
    PrinterWindow window(wxGetApp().mainWnd, gbPrinterPage);
    window.ShowModal();
}

// ---- The application object

bool Zub::createInputDevice() {
    Input* old = activeInput;
    activeInput = nullptr;
    refreshPorts();
    delete old;
    inputSettings.store = &bindingStore;
    inputSettings.joypadDefault = appCore.joypadDefault;
    inputSettings.joyDebug = appCore.joyDebug;
    inputSettings.writeTraceLog = traceLine;
    inputSettings.sendJoypadKey = sendJoypadKeyToFocus;
    activeInput = makeX11SdlInput();
    if (!activeInput || !activeInput->openInputDevices()) {
        delete activeInput;
        activeInput = nullptr;
        return false;
    }
    activeInput->loadKeyBindings();
    activeInput->validateKeyBindings();
    refreshPorts();
    return true;
}

// A display that runs is replaced (a render-method change); the window stays.
bool Zub::openDisplayDriver() {
    destroyDisplayDriver();
    if (!mainWnd) {
        mainWnd = new MainWnd();
        SetTopWindow(mainWnd);
    }
    displayHostWindow = mainWnd;
    mainWnd->Show();
    mainWnd->applyVideoMode(appCore.videoMode);
    displaySettings.writeTraceLog = traceLine;
    displaySettings.ddrawDebug = appCore.ddrawDebug;
    IDisplay* display = makeDisplay(appCore.renderMethod);
    installDriverPorts(display, activeSound, activeInput);
    if (!display || !display->startOutput()) {
        activeDisplay = nullptr;
        refreshPorts();
        delete display;
        noteDisplayStartFailure();
        return false;
    }
    activeDisplay = display;
    refreshPorts();
    mainWnd->applyVideoMode(appCore.videoMode);
    if (!activeInput && !createInputDevice()) {
        requestQuit();
        return false;
    }
    activeInput->validateKeyBindings();
    return true;
}

void Zub::destroyDisplayDriver() {
    if (!activeDisplay) return;
    IDisplay* display = activeDisplay;
    activeDisplay = nullptr;
    refreshPorts();
    display->stopOutput();
    delete display;
}

namespace {

// How long one idle pass waits for the debugger's next packet.
constexpr int kGdbPollMs = 10;

void encoderProgressAudio(const char* line) {
    postScreenMessage(1, line, 1000);
}

void encoderProgressVideo(const char* line) {
    postScreenMessage(2, line, 1000);
}

// "-videoLog" streams from the first frame on; "-logToFile" and "-logDebug" shape it.
void startVideoLogFromCommandLine() {
    const AppCore& a = appCore;
    if (a.videoLogMode < 2) return;
    if (!a.encoderCommandLine.empty()) setEncoderCommandLine(a.encoderCommandLine.c_str());
    if (a.encoderOutputToFile) useFileForEncoderOutput();
    if (a.encoderProgressToScreen)
        installEncoderProgressHooks(encoderProgressAudio, encoderProgressVideo);
    videoLogMode = a.videoLogMode;
    noteRecordingsChanged();
}

} // namespace

bool Zub::OnInit() {
    // The sound library would otherwise turn these signals into events nobody reads.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    stopTimer = new StopSignalTimer();
    stopTimer->Start(100);
    modalHook = new ModalDepthHook();
    modalHook->Register();
    deleteStaleTempFiles();
    locateShellFiles();
    readConfigSettings();
    shellPorts.applyThreadPriority = setMainThreadPriority; // "priority" is applied as read
    restorePreferences();
    appCore.presentOncePerRefresh = true;
    refreshPorts();
    if (!createInputDevice()) {
        earlyExitStatus = 1;
        return false;
    }
    appCore.titlePrefix = "Zub - v24.4";
    // A full-screen mode that does not come up leaves a window for the next start.
    if (!openDisplayDriver()) {
        std::fprintf(stderr,
                     "zub: the display (renderMethod=%d in %s) could not start; see "
                     "zub-trace.log\n",
                     appCore.renderMethod, appCore.preferencesPath.c_str());
        earlyExitStatus = 1;
        return false;
    }
    screenSaver = makeX11ScreenSaver();
    AVIWrite::chooseCodec = chooseAviCodecInDialog;
    std::vector<std::string> tokens;
    for (int i = 1; i < argc; i++)
        tokens.push_back(argv[i].utf8_string());
    if (!tokens.empty()) {
        const CommandLineOutcome outcome = runCommandLine(tokens);
        if (outcome.exitNow) {
            earlyExitStatus = outcome.exitStatus;
            shutDown();
            mainWnd->Destroy();
            return false;
        }
        if (appCore.hideMenuFromCommandLine) mainWnd->SetMenuBar(nullptr);
        startVideoLogFromCommandLine();
        if (!appCore.romFileName.empty()) {
            resolveFilePath(appCore.romFileName);
            openRomFile(false);
        }
    }
    Bind(wxEVT_IDLE, &Zub::onIdle, this);
    return true;
}

void Zub::onIdle(wxIdleEvent& event) {
    if (!romLoaded || appCore.quitting || shutDownDone || modalDepth > 0 || !openMenus.empty())
        return;
    if (gdbInControl) {
        // The debugger holds the machine: its packets are served as they come, and the
        // window stays responsive between them (Disconnect, closing the window).
        if (gdbRemoteSocket >= 0) {
            pollfd waiting{gdbRemoteSocket, POLLIN, 0};
            // A stop reply that is owed goes out at once: the debugger waits for it.
            if (gdbReplyPending || poll(&waiting, 1, kGdbPollMs) > 0) serveGdbSession();
        } else {
            gdbInControl = 0;
        }
        event.RequestMore();
        return;
    }
    if (appActive && !emulationPaused) {
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0 && gdbRemoteSocket >= 0)
            gdbTakeControlAtBreakTrap();
        takePostFrameSnapshots();
        appCore.rewindSnapshotRequest = false;
        if (countCursorHidingFrame() && mainWnd) mainWnd->hideCursor();
        event.RequestMore();
    }
}

void Zub::requestQuit() {
    if (appCore.quitting) return;
    appCore.quitting = true;
    CallAfter([this] {
        if (mainWnd) mainWnd->Close(true);
    });
}

void Zub::shutDown() {
    if (shutDownDone) return;
    shutDownDone = true;
    appCore.quitting = true;
    if (isMovieActive()) stopMovie(true);
    storePreferencesOfTheUser();
    if (activeSound) {
        if (activeSound->isSoundPlaying()) activeSound->pauseSoundOutput();
        soundStartPending = 1;
    }
    // The sound driver's destructor completes the WAV and AVI recordings.
    destroySoundDriver();
    closeEncoderPipe();
    closeRomFile(false);
    Input* input = activeInput;
    activeInput = nullptr;
    refreshPorts();
    delete input;
    destroyDisplayDriver();
    removeDriverPorts();
    deleteAllTempFiles();
}

bool Zub::changeRenderMethod() {
    DisplayReopenOps ops;
    ops.runningDriverType = [this] {
        return activeDisplay ? int(activeDisplay->queryDriverType()) : -1;
    };
    ops.openDisplay = [this] { return openDisplayDriver(); };
    ops.refreshPicture = [this] {
        chooseFrameBlender();
        chooseImageFilter();
        if (mainWnd) mainWnd->Refresh(true);
    };
    return ::changeRenderMethod(ops);
}

int Zub::OnExit() {
    shutDown();
    delete screenSaver; // the server lets the saver run again
    screenSaver = nullptr;
    delete stopTimer;
    stopTimer = nullptr;
    if (modalHook) {
        modalHook->Unregister();
        delete modalHook;
        modalHook = nullptr;
    }
    return exitStatus;
}

int zubMain(int argc, char** argv) {
    std::vector<std::string> tokens(argv + 1, argv + argc);
    int status = 0;
    if (answerHelpWithoutWindow(tokens, status)) return status;
    const int result = wxEntry(argc, argv);
    // A start that ended early (help, a bad option, no display) keeps its own status.
    return earlyExitStatus >= 0 ? earlyExitStatus : result;
}
