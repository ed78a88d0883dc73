#pragma once
// Drivers without a window, sound card or keyboard: the headless runner and tests drive the
// whole frame road through them.

#include <string>
#include <vector>

#include "app/drivers/DisplayShared.h"
#include "app/drivers/IDisplay.h"
#include "app/drivers/ISound.h"
#include "app/drivers/Input.h"

// Takes the format it is given (565 unless told otherwise), counts presented frames and
// keeps the message lines a window would have drawn.
class NullDisplay : public IDisplay {
public:
    explicit NullDisplay(PixelFormat format = formatFromBitfields(true, 16, 0xF800, 0x07E0, 0x1F))
        : format_(format) {}
    bool startOutput() override;
    void stopOutput() override { started = false; }
    void presentFrame() override;
    void blankScreen() override {}
    bool resizeFilterOutput(int width, int height) override;
    void applyDriverOption(const char*, int) override {}
    DisplayDriverType queryDriverType() override { return DISPLAY_GDI; }
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid**) override {
        return packScreenMode(format_.depth, 640, 480);
    }

    ~NullDisplay() override;

    bool started = false;
    int framesPresented = 0;
    FrameImage lastImage;
    std::vector<std::string> lastMessages;
    int outputWidth = 0, outputHeight = 0;

private:
    PixelFormat format_;
    u8* output_ = nullptr;
    size_t outputBytes_ = 0;
};

// Accepts every block; plays when told to.
class NullSound : public ISound {
public:
    bool openSoundOutput() override { return true; }
    void pauseSoundOutput() override { playing = false; }
    void rewindSoundOutput() override { playing = false; }
    void resumeSoundOutput() override { playing = true; }
    void submitSoundFrame() override { blocksSubmitted++; }
    void setPlaybackRate(float speed) override { lastSpeed = speed; }
    bool isSoundPlaying() override { return playing; }

    bool playing = false;
    int blocksSubmitted = 0;
    float lastSpeed = 1.0f;
};

// Every joypad reads the word a test sets.
class NullInput : public Input {
public:
    bool openInputDevices() override { return true; }
    bool pollInputDevices() override { return true; }
    u32 readJoypadBits(int which, int) override {
        return which >= 0 && which < 4 ? bits[which] : 0;
    }
    std::string describeKeyCode(InputKeyCode code) override;
    void validateKeyBindings() override {}
    void reportNewKeyPresses() override {}
    void acquireInputDevices() override {}
    void loadKeyBindings() override {}
    void saveKeyBindings() override {}

    u32 bits[4] = {};
};
