#pragma once
// The window, the drivers and the recorders as the shell's services see them. The window
// glue installs adapters over the real drivers; the headless runner and the tests install
// their own (or none: every service works with a port missing, doing what the design
// says it does without that driver).

#include <cstdint>
#include <string>

#include "gba/types.h"

class DisplayPort {
public:
    virtual ~DisplayPort() = default;
    // Filters, draws the HUD texts and shows the frame in screenBuffer.
    virtual void presentFrame() = 0;
    // The filtered picture changes size.
    virtual void resizeFilterOutput(int width, int height) = 0;
    // Lets a message box show over a full-screen display.
    virtual void yieldToGdi() = 0;
};

class SoundPort {
public:
    virtual ~SoundPort() = default;
    virtual bool hasBuffer() = 0;
    virtual bool isPlaying() = 0;
    virtual void stop() = 0;
    virtual void playLooping() = 0;
    virtual void zeroPlaybackBuffer() = 0;
    // Hands over soundOutputByteCount bytes of soundOutputBuffer.
    virtual void submitSoundFrame() = 0;
    // Samples per second of the open buffer, 0 when none.
    virtual int sampleRate() = 0;
    // Plays the buffer at rate times its sample rate (the caller clamps the rate).
    virtual void setPlaybackRate(float rate) = 0;
};

class InputPort {
public:
    virtual ~InputPort() = default;
    // The pressed keys of a controller as a joypad word (motion bits 12-15, the speed,
    // capture and cheat-button bits 18-20).
    virtual u32 readJoypadBits(int controller, bool keepMotion) = 0;
    // Reads the devices' state; true when it polled.
    virtual bool pollInputDevices() = 0;
};

enum class MessageBoxIcon { Error, Information };

class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual void setTitle(const std::string& text) = 0;
    virtual void postRepaint() = 0;
    // Ends the message loop after the current pass.
    virtual void postQuit() = 0;
    // A modal box owned by the main window; returns when the user closed it.
    virtual void messageBox(const std::string& text, const std::string& caption,
                            MessageBoxIcon icon) = 0;
    // Applies a video mode again (window size or full-screen mode for the screen size).
    virtual void applyVideoMode(int mode) { (void)mode; }
};

// One AVI recording as the frame services drive it; the writer itself lives with the
// drivers.
class AviRecorderPort {
public:
    virtual ~AviRecorderPort() = default;
    virtual bool hasAudioStream() = 0;
    virtual void createAudioStream(int channels, int samplesPerSecond, int blockAlign,
                                   int bitsPerSample) = 0;
    virtual void appendAudioBytes(const void* data, int bytes) = 0;
    // A bottom-up 24-bit RGB frame of the size the recording was opened with.
    virtual void appendVideoFrame(const u8* rgb24, int bytes) = 0;
    virtual bool isPaused() = 0;
    virtual void setPaused(bool paused) { (void)paused; }
};

class CapturePort {
public:
    virtual ~CapturePort() = default;
    // Opens a 60 frames per second recording of width x height frames; null on failure
    // (the writer reports its own message).
    virtual AviRecorderPort* openAvi(const std::string& path, int width, int height) = 0;
    // Hands a width x height RGB565 frame, bottom-up, to the external encoder.
    virtual void logVideoFrame(const u16* pixels, int width, int height) = 0;
    // Ends the open AVI recording: the file is completed and closed.
    virtual void closeAvi() {}
    // The sound driver opens the WAV file at its next block; stopWav completes it.
    virtual void startWav(const std::string& path) { (void)path; }
    virtual void stopWav() {}
};

// Watches the shell where no window shows things: the headless runner records what the
// window would have shown. Every operation has a do-nothing default.
class ShellObserver {
public:
    virtual ~ShellObserver() = default;
    // An error box is about to show; true when the observer took care of it (nothing shows).
    virtual bool errorBox(int stringId, const std::string& text) {
        (void)stringId;
        (void)text;
        return false;
    }
    // The text as posted, before the slot cuts it to 40 characters.
    virtual void messagePosted(int slot, const std::string& text) {
        (void)slot;
        (void)text;
    }
    virtual void pauseChanged(bool paused) { (void)paused; }
    // A numbered screenshot is about to be taken.
    virtual void screenshotRequested() {}
    // First thing of the front end's frame-end work, while the frame's samples are still
    // in soundCaptureLog.
    virtual void frameEnded() {}
};

struct ShellPorts {
    DisplayPort* display = nullptr;
    SoundPort* sound = nullptr;
    InputPort* input = nullptr;
    WindowPort* window = nullptr;
    CapturePort* capture = nullptr;
    AviRecorderPort* avi = nullptr; // the open recording, owned by the capture port's user
    ShellObserver* observer = nullptr;
    // Sets the main thread's priority from the "priority" setting (0 highest, 1 above
    // normal, 3 below normal, else normal); null leaves the priority alone.
    void (*applyThreadPriority)(int priority) = nullptr;
};

extern ShellPorts shellPorts;
