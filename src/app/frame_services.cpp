/*
 * Runs the front end's work around each emulated frame, mostly on fields of appCore and on
 * shellPorts, whose null entries switch the matching step off. finishFrontEndFrame handles
 * captured sound, pacing and the slow timers; showEmulatedFrame then draws texts into the screen
 * buffer, records it, blends it and hands it to the display if framePresentDue agrees, and the
 * tool windows are refreshed either way. The filter, blender and frame-skip selections are cached
 * in globals, so they must be made again when the settings or the screen depth behind them change.
 */
#include "app/frame_services.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <vector>

#include "app/AppCore.h"
#include "app/app_clock.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/screenshot.h"
#include "gba/video_line.h"
#include "services/lua/lua_gui.h"
#include "services/lua/lua_host.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_status_text.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

int activeFrameSkip = 0;
ImageFilterProc pixelFilterFn = nullptr;
FrameBlendProc frameBlendFn = nullptr;
u8 filterDeltaBuffer[kFilterDeltaBytes];
AviSyncCounters aviSyncCounters; // not saved: restarted with each recording
void (*refreshRamSearchAfterFrame)() = nullptr;

namespace {

// The pointers are not owned: a listener must detach itself before it dies. A linked list keeps
// iterators to the other entries valid when one is erased, which refreshToolWindows depends on.
std::list<IUpdateListener*> listeners;
int listenerCount = 0;

// The speed commands' steps (25 twice, as the menu has it).
constexpr int kThrottleSteps[] = {6,   15,  25,  25,  37,  50,  75,  87,  100,
                                  112, 125, 150, 200, 300, 400, 600, 800, 1000};

std::vector<u16> encoderFrame;
const SoundPort* rateGivenTo = nullptr; // the driver lastPlaybackRate was given to

} // namespace

void attachUpdateListener(IUpdateListener* listener) {
    listeners.push_back(listener);
    listenerCount++;
}

void detachUpdateListener(IUpdateListener* listener) {
    // Only one entry goes per call, so a listener attached twice needs two detaches.
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end()) return;
    listeners.erase(it);
    listenerCount = std::max(listenerCount - 1, 0);
}

int updateListenerCount() {
    return listenerCount;
}

void finishFrontEndFrame() {
    AppCore& a = appCore;

    if (shellPorts.observer) shellPorts.observer->frameEnded();

    // 1-2: the alternative AVI method's audio comes from the frame's captured samples.
    if (a.altAviRecordMethod && a.aviCapture && shellPorts.avi) {
        if (!shellPorts.avi->hasAudioStream())
            shellPorts.avi->createAudioStream(2, 44100 / soundQuality, 4, 16);
        static s16 converted[kSoundCaptureValues]; // not saved: scratch of one frame
        static SoundRateConverter converter;       // not saved: follows the recording
        // Counts here are stereo pairs: the capture index counts single values and is halved, and
        // each converted pair is two 16-bit samples, hence the 4 bytes below.
        const int pairs = convertSoundRate(converter, soundCaptureLog, soundCaptureIndex / 2,
                                           converted, kSoundCaptureValues / 2);
        // Skipped with the pictures while the recording is paused.
        if (!shellPorts.avi->isPaused()) shellPorts.avi->appendAudioBytes(converted, pairs * 4);
    }
    // Emptied every frame, recording or not, so the next frame's samples start at the front of the
    // log.
    soundCaptureIndex = 0;

    // 3: the "-quitAfter" frame.
    if (a.quitAfterFrame >= 0 && emulatedFrameCount == u32(a.quitAfterFrame)) {
        // The movie is ended before the quit is posted.
        if (currentMovie.state != MOVIE_INACTIVE) setMovieMode(MOVIE_INACTIVE);
        if (shellPorts.window) shellPorts.window->postQuit();
    }

    // 4: the playback rate follows the throttle unless the sound keeps its pitch.
    if (shellPorts.sound) {
        // A throttle of 150 gives 1.5. The speed key, a frame step, missing synchronization, the
        // accurate-pitch option and the old sync all leave it at 1.
        float rate = 1.0f;
        if (!(speedKeyHeld || frameStepPending || !synchronize || a.accuratePitchThrottle ||
              a.useOldSync))
            rate = float(a.throttle) / 100.0f;
        // A new driver starts at the normal rate.
        if (shellPorts.sound != rateGivenTo) {
            rateGivenTo = shellPorts.sound;
            a.lastPlaybackRate = 1.0f;
        }
        // Without a buffer or a sample rate nothing is remembered, so the change is tried again
        // next frame.
        if (shellPorts.sound->hasBuffer() && shellPorts.sound->sampleRate() &&
            rate != a.lastPlaybackRate) {
            // The unclamped rate is remembered. At 1000% the driver gets 4.0 but 10.0 is kept;
            // storing 4.0 would make the comparison differ, and set the rate again, every frame.
            a.lastPlaybackRate = rate;
            shellPorts.sound->setPlaybackRate(std::clamp(rate, 0.06f, 4.0f));
        }
    }

    // 5: the throttle sleeps only when the sound does not pace the emulation.
    if (synchronize && (a.accuratePitchThrottle || !shellPorts.sound || a.throttle < 6)) {
        // Below 6% the playback rate has hit its floor of 0.06, so the clock has to do the slowing
        // even when there is sound.
        AppClock& clock = appClock();
        if (!speedKeyHeld && a.throttle > 0) {
            const int elapsed =
                a.skipNextFrameTiming ? 0 : int(clock.milliseconds() - a.lastFrameTime);
            // Milliseconds per frame at 60 frames a second, rounded down: 16 at 100%, 33 at 50%,
            // 66 at 25%. The throttle was tested above zero, so the division is defined.
            const int target = 100000 / (60 * a.throttle);
            const int want = std::min(target - elapsed, 1000);
            // Small jitter is evened out, real changes are followed at once. From a smoothed 10, a
            // wish of 11 gives 10.2, within 1.5 ms, and sleeps 10; a wish of 12 gives 10.4, is 1.6
            // away, and sleeps the full 12. A late frame makes the wish negative and pulls the
            // average down.
            a.smoothedSleepMs = a.smoothedSleepMs * 0.8f + float(want) * 0.2f;
            const float diff = float(want) - a.smoothedSleepMs;
            const int sleep = diff >= -1.5f && diff <= 1.5f ? int(a.smoothedSleepMs) : want;
            if (sleep > 0) clock.sleep(uint32_t(sleep));
        }
        // Read after the sleep, so the next elapsed time holds only the next frame's work. It is
        // also kept current while the speed key is held, so releasing the key finds no stale time.
        a.lastFrameTime = clock.milliseconds();
    }

    // 6: every tenth frame, the rewind request and the delayed battery write.
    if (emulatedFrameCount % 10 == 0) {
        // The counter moves only while the ring has room for snapshots, and the timer is in units
        // of ten frames: 6 means one request every 60 frames.
        if (!a.rewindRing.empty() && ++a.rewindFrameCounter >= a.rewindTimer) {
            a.rewindSnapshotRequest = true;
            a.rewindFrameCounter = 0;
        }
        // Counts down one step per ten frames and writes the battery once on reaching zero, so a
        // burst of game saves need not cause a file write each.
        if (saveDirtyCounter) {
            if (--saveDirtyCounter <= 0) {
                saveBatteryForRom();
                saveDirtyCounter = 0;
            }
        }
    }

    // Cleared last, so a request to skip the timing covers a single frame.
    a.skipNextFrameTiming = false;
}

int computeFrameSkip() {
    const AppCore& a = appCore;
    // A recording needs every picture, so this test comes before the speed key's skip of 9.
    if (a.aviCapture || a.videoLogVideo) return 0;
    if (speedKeyHeld || a.frameSearchInRange) return 9;
    int t = a.throttle;
    // A frame search never skips less than normal speed would, even under a slow throttle.
    if (a.frameSearchActive && t < 100) t = 100;
    if (t == 100) return activeFrameSkip;
    // Whole-number scaling: a skip of 2 at 200% becomes 4, while a skip of 1 at 50% becomes 0.
    return t * activeFrameSkip / 100;
}

int selectActiveFrameSkip() {
    // computeFrameSkip and the title read this stored copy, not the two settings.
    activeFrameSkip = machineKind == 1 ? gbFrameSkip : frameSkip;
    return activeFrameSkip;
}

void writeSpeedToTitle() {
    const AppCore& a = appCore;
    if (a.showSpeed == 0 || !shellPorts.window) return;
    std::string title = a.titlePrefix;
    if (a.showSpeed == 1)
        title += formatTextF(" %3d%%", speedPercent);
    else
        title +=
            formatTextF(" %3d%% (%d fps | %d skipped)", speedPercent, measuredFps, activeFrameSkip);
    shellPorts.window->setTitle(title);
}

bool framePresentDue() {
    AppCore& a = appCore;
    // Frames that nothing holds to the normal speed come faster than a display shows them:
    // one a refresh is enough, and the frames between still run, are captured and count.
    const bool faster =
        a.presentOncePerRefresh && (!synchronize || speedKeyHeld || a.throttle > 100);
    const uint32_t now = appClock().milliseconds();
    // pauseAtFrameEnd forces the frame out, so the picture the game stops on is shown. The
    // unsigned difference stays right when the millisecond counter wraps, and a refused frame
    // leaves lastPresentTime alone, so refusals cannot add up to a frozen screen.
    if (faster && !pauseAtFrameEnd && now - a.lastPresentTime < kDisplayRefreshMs) return false;
    a.lastPresentTime = now;
    return true;
}

void showEmulatedFrame() {
    AppCore& a = appCore;
    if (a.quitting) return;
    // Counts drawn frames, including those framePresentDue later holds back from the display.
    presentedFrameCount++;
    updateMovieFrameCounterText();
    inputAutofireMask = a.autofireMask;
    // The phase picks which of the two button sets fires, so the sets take turns as it flips.
    inputAutofirePhaseMask = a.autofirePhase ? a.autofireMask : a.autofireAltMask;
    inputAutoholdMask = a.autoholdMask;
    updateInputDisplayText();

    int width, height;
    getSystemScreenSize(width, height);
    const bool bordered = machineKind == 1 && gbBorderShown;
    const int areaWidth = machineKind == 1 ? 160 : 240, areaHeight = machineKind == 1 ? 144 : 160;
    const int areaX = bordered ? 48 : 0, areaY = bordered ? 40 : 0;
    const int bytesPerPixel = screenBitsPerPixel / 8;
    // Apart from 24-bit screens, each row carries 4 extra bytes: 240 pixels at 16 bits make 484
    // bytes.
    const int pitch = bytesPerPixel * width + (screenBitsPerPixel == 24 ? 0 : 4);
    // At 24 bits the rows have no border row above them.
    u8* picture = screenBuffer ? screenBuffer + (screenBitsPerPixel == 24 ? 0 : pitch) : nullptr;
    // With the border shown, the Game Boy picture starts 40 rows down and 48 pixels in; otherwise
    // it starts at the picture's corner.
    u8* area = picture ? picture + areaY * pitch + areaX * bytesPerPixel : nullptr;

    // The script overlay covers the game area; AVI frames carry it only in text method 0.
    if (textMethod == 0 && picture) {
        renderLuaGui(area, width, areaWidth, areaHeight);
        luaGuiDirty = 0;
        paintScreenMessages(picture, pitch, 0, height);
    }
    // Recorded before blending, so the AVI gets the frames unblended.
    captureAviVideoFrame(width, height);
    if (textMethod != 0 && picture) {
        renderLuaGui(area, width, areaWidth, areaHeight);
        luaGuiDirty = 0;
    }
    if (frameBlendFn && picture) {
        const u32 blendPitch = u32(a.filterInputWidth) * (screenBitsPerPixel == 16 ? 2 : 4) + 4;
        frameBlendFn(picture, blendPitch, a.filterInputWidth, a.filterInputHeight);
    }
    if (framePresentDue()) {
        presentFrameAndRefresh();
    } else {
        refreshToolWindows();
    }
}

void refreshWaitingHeadUpTexts() {
    // No frame reads the devices meanwhile.
    pollInputDevicesThrottled();
    u32 live = readFrontEndJoypad(0, false, false);
    // A script's override replaces the held keys entirely, so the display shows what the game
    // would get.
    if (isLuaJoypadOverridden(0)) live = getLuaJoypadValue(0);
    updateInputDisplayTextFor(live);
    updateMovieFrameCounterText();
}

void presentFrameAndRefresh() {
    if (appCore.quitting) return;
    if (shellPorts.display) shellPorts.display->presentFrame();
    // Tested again because a quit may arrive while the frame is being presented, and the tool
    // windows must not be refreshed after it.
    if (appCore.quitting) return;
    refreshToolWindows();
}

void refreshToolWindows() {
    if (appCore.quitting) return;
    if (refreshRamSearchAfterFrame) refreshRamSearchAfterFrame();
    if (listenerCount == 0) return;
    // The successor is taken first, so a listener may detach itself during its call.
    for (auto it = listeners.begin(); it != listeners.end();) {
        IUpdateListener* listener = *it;
        ++it;
        if (listener) listener->refreshAfterFrame();
    }
}

void captureAviVideoFrame(int width, int height) {
    AppCore& a = appCore;
    if (!shellPorts.sound) {
        // With no sound driver to say how many frames are due, one per call is assumed, and the
        // loop below ends after a single pass.
        aviSyncCounters.framesDue = aviSyncCounters.framesWritten + 1;
        if (aviSyncCounters.framesDue > 10000) aviSyncCounters.framesDue -= 10000;
    }
    bool first = true;
    // The body runs at least once, then repeats until the video catches up: with 10 written and 13
    // due, the frame goes out three times. The alternative AVI method takes only the first pass,
    // as its audio is appended frame by frame.
    do {
        aviSyncCounters.framesWritten++;
        if (a.aviCapture && (!a.altAviRecordMethod || first)) {
            if (!shellPorts.avi && shellPorts.capture) {
                // Opened with the first captured frame, because the file needs the picture size. A
                // failed open ends the capture instead of retrying each frame.
                shellPorts.avi = shellPorts.capture->openAvi(a.aviFileName, width, height);
                if (!shellPorts.avi) a.aviCapture = false;
            }
            if (shellPorts.avi && !shellPorts.avi->isPaused() &&
                convertScreenToRgb24(width, height, 0))
                shellPorts.avi->appendVideoFrame(rgb24FrameBuffer, width * height * 3);
        }
        if (a.videoLogVideo && shellPorts.capture && convertScreenToRgb24(width, height, 0)) {
            // RGB565, rows bottom-up as the 24-bit frame already is.
            encoderFrame.resize(size_t(width) * size_t(height));
            for (size_t i = 0; i < encoderFrame.size(); i++) {
                const u8* p = rgb24FrameBuffer + i * 3; // blue, green, red
                // Keeps the top 5, 6 and 5 bits: red 8, green 128, blue 255 becomes 0x0C1F.
                encoderFrame[i] = u16((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
            }
            shellPorts.capture->logVideoFrame(encoderFrame.data(), width, height);
        }
        first = false;
    } while (aviSyncCounters.framesWritten < aviSyncCounters.framesDue);
}

void chooseImageFilter() {
    AppCore& a = appCore;
    int width, height;
    getSystemScreenSize(width, height);
    a.filterInputWidth = width;
    a.filterInputHeight = height;
    const bool allowed = a.videoMode != 0 && a.videoMode != 4;
    const ImageFilterChoice choice = chooseImageFilterFor(a.filter, screenBitsPerPixel, width,
                                                          height, allowed, filterDeltaBuffer);
    pixelFilterFn = choice.fn;
    // Where no filter may run (1x, 24-bit screens) the picture goes out at the machine's size:
    // a size kept from the game before would show a Game Boy picture in a corner of a GBA one.
    if (allowed && (screenBitsPerPixel == 16 || screenBitsPerPixel == 32)) {
        a.filterOutputWidth = choice.outputWidth;
        a.filterOutputHeight = choice.outputHeight;
    } else {
        a.filterOutputWidth = width;
        a.filterOutputHeight = height;
    }
    if (shellPorts.display)
        shellPorts.display->resizeFilterOutput(a.filterOutputWidth, a.filterOutputHeight);
}

void forgetFrameHistory() {
    appCore.skipNextFrameTiming = true;
    std::memset(filterDeltaBuffer, 0xFF, sizeof filterDeltaBuffer);
}

void chooseFrameBlender() {
    frameBlendFn = frameBlendFunction(appCore.ifbType, screenBitsPerPixel);
}

void setThrottlePercent(int percent) {
    // Stored unchecked; the two step functions below keep their own results at 1 or more.
    appCore.throttle = percent;
    postScreenMessage(formatTextF("%d%% throttle speed", percent), 0, 3000, nullptr);
}

void lowerThrottleStep() {
    const int t = appCore.throttle;
    int next;
    // Up to 6 the steps are single percents, stopping at 1 because 0 would switch the throttle
    // off.
    if (t <= 6) {
        next = std::max(t - 1, 1);
    } else if (t > 1000) {
        next = 1000;
    } else {
        next = kThrottleSteps[0];
        // The table ascends, so the last step still below t wins: 100 goes to 87. The strict
        // comparison also carries 25 past its double entry to 15.
        for (int step : kThrottleSteps)
            if (step < t) next = step;
    }
    setThrottlePercent(next);
}

void raiseThrottleStep() {
    const int t = appCore.throttle;
    int next = t;
    if (t < 6) {
        next = t + 1;
    } else if (t < 1000) {
        // The first larger step wins, so 90 goes to 100. At 1000 and above the value stays, but
        // the message is still posted.
        for (int step : kThrottleSteps)
            if (step > t) {
                next = step;
                break;
            }
    }
    setThrottlePercent(next);
}
