#pragma once
// The toolkit-free half of the application object: every front-end setting (with the
// defaults it has before the preferences are read), the command line's results, the
// screen-message slots and the pause, frame and capture state that the shell's services
// share. The window glue owns the wx application and calls into these services; tests
// reset the whole object with `appCore = AppCore{}`.
// Settings that the machines and services read are not here but are the core's globals
// (services/shell_settings.h, services/sound_output.h, services/movie/movie_engine.h,
// services/system.h, and the gb/ and gba/ units); restorePreferences fills both.

#include <cstdint>
#include <string>
#include <vector>

#include "gba/types.h"

struct ScreenMessageSlot {
    bool active = false;
    std::string text;        // at most 40 characters
    uint32_t start = 0;      // appClock() time when posted
    int duration = 0;        // ms; negative: until replaced
    std::string colourCodes; // inline colour codes for the text drawer, empty for none
};

constexpr int kScreenMessageSlots = 8;
constexpr int kRecentRoms = 10;
constexpr int kStateImageBytes = 400000; // one in-memory state of the rewind ring

class AppCore {
public:
    // ---- Where things are
    std::string programDirectory; // the program's folder, no trailing '/'
    std::string preferencesPath;  // "zub.ini" beside the program, or in the user's folder

    // ---- Display settings
    bool defaultVideoDriver = true;
    u8 videoDriverGuid[16] = {};
    bool videoDriverGuidChosen = false; // the GUID is used (key 1 was 0 and the block read)
    int fsWidth = 0, fsHeight = 0, fsColorDepth = 0;
    int videoMode = 0; // 0-3 windows 1x-4x, 4-7 full screen
    int fsMaxScale = 0;
    bool stretch = false;
    int renderMethod = 1; // 0 GDI, 1 DirectDraw, 2 Direct3D, 3 OpenGL
    bool ddrawEmulationOnly = false, ddrawUseVideoMemory = false;
    bool tripleBuffering = true;
    bool vsync = false;
    int d3dFilter = 0, glFilter = 0, glType = 0;
    int filter = 0; // image filter number 0..20
    bool disableMMX = false;
    int ifbType = 0;                           // interframe blending 0 none, 1 motion blur, 2 smart
    bool ddrawDebug = false, joyDebug = false; // drivers trace their capabilities and errors

    // ---- Input and speed
    int joypadDefault = 0;
    bool allowLeftRight = false;
    bool autofireAccountForLag = false; // (frame advance: nextframeAccountForLag, system.h)
    bool asscWithSaveState = false;     // slot files carry the movie's name
    int throttle = 100;                 // percent
    bool accuratePitchThrottle = false;
    bool muteFrameAdvance = false, muteWhenInactive = false;
    bool useOldSync = false;

    // ---- Emulation
    bool useBios = false;
    std::string biosFileName;
    bool autoIPS = true;
    bool rtcEnabled = false;
    int saveType = 0;
    int flashSize = 0x10000;
    bool gbPrinter = false;

    // ---- Head-up display, window, language
    int showSpeed = 1; // 0 none, 1 percent, 2 detailed
    bool showSpeedTransparent = true;
    bool disableStatus = false;
    int windowX = 0, windowY = 0;
    bool autoHideMenu = false;
    int language = 1;         // 0 system, 1 built-in, 2 named
    std::string languageName; // at most three characters
    bool alwaysOnTop = false;
    bool pauseWhenInactive = true;
    bool enableBackgroundInput = false;
    int priority = 2;

    // ---- Files, capture, rewind, recent lists
    int filenamePreference = 0; // 0 game files named after the archive, else the member
    bool altAviRecordMethod = false;
    int captureFormat = 0; // 0 PNG, 1 BMP
    int rewindTimer = 0;   // in units of 10 frames, 0 off
    int rewindSlots = 64;
    bool recentFreeze = false;
    std::vector<std::string> recentRoms; // at most kRecentRoms, most recent first
    bool autoLoadMostRecent = false, loadMakesRecent = false, loadMakesCurrent = false,
         saveMakesCurrent = false;
    int currentSlot = 0;
    bool showSlotTime = false;
    bool autoSaveCheatList = false;
    bool pauseDuringCheatSearch2 = false;
    bool watchAutoLoad = false, watchSaveWindowPos = false;
    int watchWindowX = 0, watchWindowY = 0;
    std::vector<std::string> recentWatchFiles; // most recent first

    // ---- Command line results
    std::string romFileName;       // the ROM named on the command line
    std::string loadedRomFileName; // the logical name of the loaded ROM ('|' for members)
    bool hideBorderRequest = false;
    bool cmdPlayMoviePending = false;
    std::string cmdPlayMoviePath;
    bool cmdPlayMovieReadOnly = false;
    bool cmdOutputWavPending = false;
    std::string cmdOutputWavPath;
    bool cmdOutputAviPending = false;
    int videoLogMode = 0;
    bool videoLogVideo = false, videoLogAudio = false;
    std::string encoderCommandLine; // empty: the video logger's default
    bool encoderProgressToScreen = false;
    bool encoderOutputToFile = false;
    int quitAfterFrame = -1;
    int pauseAtFrame = -1;
    bool hideMenuFromCommandLine = false;

    // ---- Frame services
    uint32_t lastFrameTime = 0;
    // The window shows at most one frame a display refresh (see framePresentDue); the tools
    // and tests present every frame they draw.
    bool presentOncePerRefresh = false;
    // When the last frame reached the display; starts a refresh back, so the first is due.
    uint32_t lastPresentTime = uint32_t(0) - 16;
    bool skipNextFrameTiming = false;
    float smoothedSleepMs = 0;
    float lastPlaybackRate = 1.0f;
    bool frameSearchActive = false, frameSearchInRange = false;
    int rewindFrameCounter = 0;
    bool rewindSnapshotRequest = false;
    int rewindWritePos = 0;    // the ring slot the next state goes into
    int rewindStoredCount = 0; // states the Rewind command can still go back to
    bool frameSearchSkipping = false, frameSearchLoadValid = false;
    int frameSearchStart = 0, frameSearchLength = 0;
    std::vector<u8> rewindRing;        // rewindSlots states of kStateImageBytes, or empty
    std::vector<u8> frameSearchBuffer; // three states, allocated with the preferences
    bool aviCapture = false;           // AVI recording is on (the writer is shellPorts.avi)
    bool wavCapture = false;           // WAV recording is on
    std::string aviFileName;
    bool quitting = false;
    std::string titlePrefix = "Zub - v24.4";
    int filterInputWidth = 240, filterInputHeight = 160;
    int filterOutputWidth = 240, filterOutputHeight = 160;

    // ---- Messages, pause, controllers
    ScreenMessageSlot screenMessages[kScreenMessageSlots];
    bool turboMode = false;
    bool captureKeyLatched = false;
    u32 autofireMask = 0, autofireAltMask = 0, autoholdMask = 0;
    bool autofirePhase = false;
    bool pollStarted = false;
    uint32_t lastPollTime = 0;
    int nextScreenshotNumber = 0;
};

extern AppCore appCore;
