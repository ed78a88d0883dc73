// The input devices of a Linux desktop: the keyboard as the X server sees it, by hardware
// key code and whatever window has the focus (so background input works), and the
// joysticks through SDL without its video part.
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "app/drivers/KeyCodes.h"
#include "app/drivers/X11SdlInput.h"

namespace {

u32 hatAngle(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

class SystemInputBackend : public InputBackend {
public:
    ~SystemInputBackend() override {
        for (SDL_Joystick* j : joysticks_)
            if (j) SDL_JoystickClose(j);
        if (sdlJoysticks_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (display_) XCloseDisplay(display_);
    }

    bool openKeyboard() override {
        if (!display_) display_ = XOpenDisplay(nullptr);
        // Without an X server (a console, or a desktop without X) the keys read as released.
        if (!display_) std::fprintf(stderr, "No X display: the keyboard reads as released\n");
        return true;
    }

    bool readKeyboard(u8 state[256]) override {
        std::memset(state, 0, 256);
        if (!display_) return true;
        char keys[32];
        XQueryKeymap(display_, keys);
        for (int x = 8; x < 256; x++)
            if (keys[x >> 3] & (1 << (x & 7)))
                if (const u8 code = keyCodeOfXKeycode(x)) state[code] = 0x80;
        return true;
    }

    int countJoysticks() override {
        if (!sdlJoysticks_) {
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
            sdlJoysticks_ = true;
            attachTestJoystick();
        }
        const int n = SDL_NumJoysticks();
        joysticks_.assign(size_t(n > 0 ? n : 0), nullptr);
        return n > 0 ? n : 0;
    }

    bool openJoystick(int i, InputDeviceRecord& record, s32& rangeMin, s32& rangeMax) override {
        if (i < 0 || size_t(i) >= joysticks_.size()) return false;
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) return false;
        joysticks_[size_t(i)] = j;
        record.needsPoll = 1;
        record.buttonCount = std::min(SDL_JoystickNumButtons(j), 32);
        record.axisCount = std::min(SDL_JoystickNumAxes(j), 8);
        record.povCount = std::min(SDL_JoystickNumHats(j), 4);
        const char* name = SDL_JoystickName(j);
        record.name = name ? name : "";
        rangeMin = -32768;
        rangeMax = 32767;
        return true;
    }

    bool readJoystick(int i, JoystickState& state) override {
        if (i < 0 || size_t(i) >= joysticks_.size() || !joysticks_[size_t(i)]) return false;
        SDL_Joystick* j = joysticks_[size_t(i)];
        if (i == testJoystick_) driveTestJoystick(j);
        SDL_JoystickUpdate();
        std::memset(&state, 0, sizeof state);
        for (int a = 0; a < 8 && a < SDL_JoystickNumAxes(j); a++)
            state.axes[a] = SDL_JoystickGetAxis(j, a);
        for (int h = 0; h < 4; h++)
            state.pov[h] =
                h < SDL_JoystickNumHats(j) ? hatAngle(SDL_JoystickGetHat(j, h)) : 0xFFFFFFFFu;
        for (int b = 0; b < 32 && b < SDL_JoystickNumButtons(j); b++)
            state.buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
        return true;
    }

private:
    // For the window tests only: with ZUB_TEST_JOYSTICK naming a file, a virtual joystick of
    // 8 buttons, 2 axes and a hat is attached; its buttons are the bits of the number the
    // file holds, read at each poll. Without the variable nothing of this runs.
    void attachTestJoystick() {
        const char* path = std::getenv("ZUB_TEST_JOYSTICK");
        if (!path || !*path) return;
        testJoystickFile_ = path;
        testJoystick_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
        if (testJoystick_ < 0) std::fprintf(stderr, "No test joystick: %s\n", SDL_GetError());
    }
    void driveTestJoystick(SDL_Joystick* j) const {
        unsigned buttons = 0;
        if (std::FILE* f = std::fopen(testJoystickFile_.c_str(), "r")) {
            if (std::fscanf(f, "%u", &buttons) != 1) buttons = 0;
            std::fclose(f);
        }
        for (int b = 0; b < 8; b++)
            SDL_JoystickSetVirtualButton(j, b, (buttons >> b) & 1 ? SDL_PRESSED : SDL_RELEASED);
    }

    Display* display_ = nullptr;
    int testJoystick_ = -1;
    std::string testJoystickFile_;
    bool sdlJoysticks_ = false;
    std::vector<SDL_Joystick*> joysticks_;
};

} // namespace

std::unique_ptr<InputBackend> makeSystemInputBackend() {
    return std::make_unique<SystemInputBackend>();
}
