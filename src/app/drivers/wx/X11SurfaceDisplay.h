#pragma once
// Render method 1: a surface layer of our own. The filter writes into an offscreen surface
// in the X visual's own pixel format, which is blitted (stretched) into the window; full
// screen is a borderless window over the desktop, so no mode is ever switched and a flip
// is a blit.

#include <vector>

#include "app/drivers/DisplayShared.h"

class DisplayCanvas;

class X11SurfaceDisplay : public IDisplay {
public:
    ~X11SurfaceDisplay() override;
    bool startOutput() override;
    void stopOutput() override;
    void presentFrame() override;
    void blankScreen() override;
    bool resizeFilterOutput(int width, int height) override;
    void applyDriverOption(const char*, int) override {}
    DisplayDriverType queryDriverType() override { return DISPLAY_DIRECTDRAW; }
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid** driver) override;

private:
    bool createOffscreenSurface(int width, int height);
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ScreenInfo screen_;
    std::vector<u8> surface_;
    int surfaceWidth_ = 0, surfaceHeight_ = 0, surfacePitch_ = 0;
    bool failed_ = false;
    DisplayCanvas* canvas_ = nullptr;
    std::vector<u8> rgb_;
};
