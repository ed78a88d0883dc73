#pragma once
// Render method 0: each frame converted and stretched into the main window through a
// device context, with the screen's format taken from the X server's visual.

#include <vector>

#include "app/drivers/DisplayShared.h"

class DisplayCanvas;

class DeviceContextDisplay : public IDisplay {
public:
    DeviceContextDisplay();
    ~DeviceContextDisplay() override;
    bool startOutput() override;
    void stopOutput() override;
    void presentFrame() override;
    void blankScreen() override {}
    void applyDriverOption(const char*, int) override {}
    DisplayDriverType queryDriverType() override { return DISPLAY_GDI; }
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid**) override {
        return desktopScreenMode();
    }

private:
    std::vector<u8> output_; // the filter's target, large enough for every size
    DisplayCanvas* canvas_ = nullptr;
    std::vector<u8> rgb_;
};
