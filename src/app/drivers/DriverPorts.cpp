/*
 * Puts the display, sound and input drivers behind the shell's port interfaces and copies shell
 * state into the settings structures the drivers read. installDriverPorts stores the driver
 * pointers in static adapters, publishes those through shellPorts and sets the drivers' callbacks.
 * Presenting, resizing, submitting sound and reading a joypad each run syncDriverSettings first,
 * so a driver works from current preferences. Data flows back in one place: message slots a driver
 * has expired. Recordings live in captureState, which the capture adapter changes and the sound
 * driver shares.
 */
#include "app/drivers/DriverPorts.h"

#include <memory>

#include "app/AppCore.h"
#include "app/capture_commands.h"
#include "app/drivers/AVIWrite.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/SdlSound.h"
#include "app/drivers/VideoLog.h"
#include "app/drivers/X11SdlInput.h"
#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "app/trace_log.h"
#include "filters/filter_framework.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

// Each sync overwrites these, so a slot the display expires has to be carried back to appCore
// before the next sync, or it would become active again.
OsdMessageSlot messageSlots[kMessageSlotCount]; // not saved: a view of appCore's slots

void traceLine(const char* text) {
    // The fixed "%s" format keeps percent signs in the text from being taken as conversions.
    writeTraceLog("%s", text);
}

class DisplayAdapter : public DisplayPort {
public:
    IDisplay* display = nullptr;
    void presentFrame() override {
        // Must come before the driver call: it refills messageSlots from appCore, so a slot found
        // inactive afterwards was either inactive already or expired by this present.
        syncDriverSettings();
        display->presentFrame();
        // Slots the platform text expired are expired for the shell too.
        for (int i = 0; i < kMessageSlotCount; i++)
            if (!messageSlots[i].active) appCore.screenMessages[i].active = false;
    }
    void resizeFilterOutput(int width, int height) override {
        syncDriverSettings();
        display->resizeFilterOutput(width, height);
    }
    void yieldToGdi() override { display->yieldToGdi(); }
};

class SoundAdapter : public SoundPort {
public:
    ISound* sound = nullptr;
    bool hasBuffer() override { return soundOutputOpen; }
    bool isPlaying() override { return sound->isSoundPlaying(); }
    void stop() override { sound->pauseSoundOutput(); }
    void playLooping() override { sound->resumeSoundOutput(); }
    void zeroPlaybackBuffer() override { sound->zeroPlaybackBuffer(); }
    void submitSoundFrame() override {
        syncDriverSettings();
        sound->submitSoundFrame();
    }
    // Gives 0 while the output is closed; otherwise the rate follows from the current quality
    // setting, without asking the driver.
    int sampleRate() override { return soundOutputOpen ? soundRate(soundQuality) : 0; }
    void setPlaybackRate(float rate) override { sound->setPlaybackRate(rate); }
};

class InputAdapter : public InputPort {
public:
    Input* input = nullptr;
    // The bool is ignored and the driver gets 0 instead. The sync first brings over the default
    // joypad and turbo mode. Device state is not refreshed here; that is pollInputDevices' work.
    u32 readJoypadBits(int controller, bool) override {
        syncDriverSettings();
        return input->readJoypadBits(controller, 0);
    }
    bool pollInputDevices() override { return input->pollInputDevices(); }
};

// The recording itself is captureState's, so that the sound driver feeds its audio and ends
// it with the driver; once ended, every call here does nothing.
class AviAdapter : public AviRecorderPort {
public:
    // Looks the recorder up afresh on each call and needs both the flag and the pointer, so no
    // stale writer is used after the sound driver has ended the recording.
    static AVIWrite* writer() {
        return captureState.aviRecording ? captureState.aviRecorder : nullptr;
    }
    bool hasAudioStream() override { return writer() && writer()->hasAudioStream(); }
    void createAudioStream(int channels, int samplesPerSecond, int blockAlign,
                           int bitsPerSample) override {
        if (!writer()) return;
        // The byte rate is derived from the other values: 44100 samples a second in blocks of 4
        // bytes give 176400 bytes a second.
        writer()->createAudioStream({1, u16(channels), u32(samplesPerSecond),
                                     u32(samplesPerSecond * blockAlign), u16(blockAlign),
                                     u16(bitsPerSample), 0});
    }
    void appendAudioBytes(const void* data, int bytes) override {
        if (writer()) writer()->appendAudioBytes(data, bytes);
    }
    // The second argument is ignored, because openAvi already fixed the picture size in the bitmap
    // header.
    void appendVideoFrame(const u8* rgb24, int) override {
        if (writer()) writer()->appendVideoFrame(rgb24);
    }
    // With no recording this reports paused, so a caller that checks it first has no reason to
    // prepare a frame.
    bool isPaused() override { return !writer() || writer()->isRecordingPaused(); }
    void setPaused(bool paused) override {
        if (writer()) writer()->setRecordingPaused(paused);
    }
};

class CaptureAdapter : public CapturePort {
public:
    AviAdapter avi;
    // Builds the new writer completely before touching the current one. If the file cannot be
    // opened, the unique_ptr frees the new writer, null is returned and a recording already
    // running goes on unchanged.
    AviRecorderPort* openAvi(const std::string& path, int width, int height) override {
        auto writer = std::make_unique<AVIWrite>();
        BitmapInfoHeader header;
        header.width = width;
        header.height = height;
        // Bitmap rows are padded to a multiple of 4 bytes. A width of 241 needs 723 bytes, which
        // rounds up to 724; a width of 240 needs 720 and stays as it is.
        header.sizeImage = u32(((width * 3 + 3) & ~3) * height);
        writer->storeBitmapHeader(header);
        writer->setFrameRate(60);
        if (!writer->openAviFile(path.c_str())) return nullptr;
        // Destroying the previous recorder finishes its file; deleting null does nothing when
        // there was none.
        delete captureState.aviRecorder;
        captureState.aviRecorder = writer.release();
        captureState.aviRecording = true;
        // Counts from an earlier recording must not carry over into the new one.
        aviSyncCounters = AviSyncCounters();
        // This is the adapter's own member, the same object for each recording, so the caller must
        // not delete it.
        return &avi;
    }
    void logVideoFrame(const u16* pixels, int width, int height) override {
        ::logVideoFrame(width, height, pixels);
    }
    void closeAvi() override {
        // The writer's destruction completes the index and the header sizes.
        delete captureState.aviRecorder;
        captureState.aviRecorder = nullptr;
        captureState.aviRecording = false;
    }
    // Creates no file: it leaves the name and the request in captureState for the sound driver,
    // which reports a failure through wavRecordingFailed.
    void startWav(const std::string& path) override {
        captureState.wavFileName = path;
        captureState.wavRecording = true;
    }
    void stopWav() override {
        // The recorder may still be null, for instance when recording stops before the sound
        // driver has created one; then only the request is withdrawn.
        if (captureState.wavRecorder) {
            captureState.wavRecorder->closeWaveFileIfOpen();
            delete captureState.wavRecorder;
            captureState.wavRecorder = nullptr;
        }
        captureState.wavRecording = false;
    }
};

// The sound driver found the WAV file could not be created.
void endFailedWavRecording() {
    // Cleared before the notification, so that whatever reacts to it sees the recording as off.
    appCore.wavCapture = false;
    noteRecordingsChanged();
}

DisplayAdapter displayAdapter; // not saved: installed adapters
SoundAdapter soundAdapter;     // not saved: installed adapters
InputAdapter inputAdapter;     // not saved: installed adapters
CaptureAdapter captureAdapter; // not saved: installed adapters

} // namespace

// Copies one way and field by field: a driver's own change to a field listed here is lost at the
// next sync, and a new preference reaches the drivers only once it has a line here. Fields not
// listed, such as presentRect, are left alone.
void syncDriverSettings() {
    const AppCore& a = appCore;
    DisplaySettings& d = displaySettings;
    d.videoMode = a.videoMode;
    d.showSpeed = a.showSpeed;
    d.showSpeedTransparent = a.showSpeedTransparent;
    d.transparentText = transparentText;
    d.textMethod = textMethod;
    d.textColor = textColor;
    d.outlinedText = outlinedText;
    d.disableStatus = a.disableStatus;
    d.disableMMX = a.disableMMX;
    d.ifbType = a.ifbType;
    d.filter = a.filter;
    d.d3dFilter = a.d3dFilter;
    d.glFilter = a.glFilter;
    d.glType = a.glType;
    d.vsync = a.vsync;
    d.tripleBuffering = a.tripleBuffering;
    d.ddrawEmulationOnly = a.ddrawEmulationOnly;
    d.ddrawUseVideoMemory = a.ddrawUseVideoMemory;
    d.ddrawDebug = a.ddrawDebug;
    d.fsWidth = a.fsWidth;
    d.fsHeight = a.fsHeight;
    d.frameSearchInRange = a.frameSearchInRange;
    d.frameSearchSkipping = a.frameSearchSkipping;
    d.filterInputWidth = a.filterInputWidth;
    d.filterInputHeight = a.filterInputHeight;
    d.filterOutputWidth = a.filterOutputWidth;
    d.filterOutputHeight = a.filterOutputHeight;
    // The frame services name the filter's source unqualified; the functions are the filters'.
    d.pixelFilterFn = reinterpret_cast<ImageFilterProc>(pixelFilterFn);
    d.filterDeltaBuffer = filterDeltaBuffer;
    d.speedPercent = speedPercent;
    d.frameSkip = activeFrameSkip;
    // The conversion drops the fraction: 59.9 measured frames per second are passed on as 59.
    d.presentedFramesPerSecond = int(measuredFps);
    for (int i = 0; i < kMessageSlotCount; i++) {
        const ScreenMessageSlot& from = a.screenMessages[i];
        messageSlots[i] = {from.text, from.start, from.duration, from.active};
    }
    d.messageSlots = messageSlots;

    SoundSettings& s = soundSettings;
    s.synchronize = synchronize;
    s.throttle = a.throttle;
    s.accuratePitchThrottle = a.accuratePitchThrottle;
    s.useOldSync = a.useOldSync;
    s.muteFrameAdvance = a.muteFrameAdvance;
    s.altAviRecordMethod = a.altAviRecordMethod;
    s.frameSearchInRange = a.frameSearchInRange;

    inputSettings.joypadDefault = a.joypadDefault;
    inputSettings.turboMode = a.turboMode;
    inputSettings.joyDebug = a.joyDebug;
}

// The adapters borrow the drivers and do not delete them. The capture port is installed even when
// all three drivers are null, since it works on captureState alone.
void installDriverPorts(IDisplay* display, ISound* sound, Input* input) {
    displayAdapter.display = display;
    soundAdapter.sound = sound;
    inputAdapter.input = input;
    shellPorts.display = display ? &displayAdapter : nullptr;
    shellPorts.sound = sound ? &soundAdapter : nullptr;
    shellPorts.input = input ? &inputAdapter : nullptr;
    shellPorts.capture = &captureAdapter;
    captureState.wavRecordingFailed = endFailedWavRecording;
    DisplaySettings& d = displaySettings;
    // Choosing a filter changes shell state, so a sync follows at once; otherwise the driver would
    // go on with the previous pixelFilterFn and sizes after the call.
    d.chooseImageFilter = [](IDisplay&) {
        ::chooseImageFilter();
        syncDriverSettings();
    };
    d.chooseFrameBlender = [] { ::chooseFrameBlender(); };
    d.paintScreenMessages = [](u8* target, int pitch, int x, int bottom) {
        ::paintScreenMessages(target, pitch, x, bottom);
    };
    d.setUpFilterMasks = setUpFilterMasks;
    d.writeTraceLog = traceLine;
    inputSettings.writeTraceLog = traceLine;
    // Fills the settings now, so a driver started next does not read them unset.
    syncDriverSettings();
}

// Clears the callbacks as well as the ports, so neither side can reach the other through them. The
// driver pointers inside the adapters are not reset, so the adapters must be reached through
// shellPorts only.
void removeDriverPorts() {
    shellPorts.display = nullptr;
    shellPorts.sound = nullptr;
    shellPorts.input = nullptr;
    shellPorts.capture = nullptr;
    DisplaySettings& d = displaySettings;
    d.chooseImageFilter = nullptr;
    d.chooseFrameBlender = nullptr;
    d.paintScreenMessages = nullptr;
    d.setUpFilterMasks = nullptr;
    d.writeTraceLog = nullptr;
    inputSettings.writeTraceLog = nullptr;
}
