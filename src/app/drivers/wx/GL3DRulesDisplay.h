#pragma once
// Render method 2: one textured quad over the whole drawing area, kept to the rules of a
// windowed 3D device (square power-of-two texture in the adapter's X8R8G8B8 format, four
// pre-transformed vertices, point or linear sampling, a blue clear), drawn through OpenGL.

#include <vector>

#include "app/drivers/DisplayShared.h"

class GLDisplayCanvas;
class wxGLContext;

class GL3DRulesDisplay : public IDisplay {
public:
    ~GL3DRulesDisplay() override;
    bool startOutput() override;
    void stopOutput() override;
    void presentFrame() override;
    void blankScreen() override {}
    bool resizeFilterOutput(int width, int height) override;
    void resizeWindowArea(int width, int height) override;
    void applyDriverOption(const char* name, int value) override;
    DisplayDriverType queryDriverType() override { return DISPLAY_DIRECT3D; }
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid**) override {
        return desktopScreenMode();
    }

private:
    bool createFilterTexture(int width, int height);
    void applySamplerFilter(bool linear);
    void draw();

    GLDisplayCanvas* canvas_ = nullptr;
    wxGLContext* context_ = nullptr;
    unsigned texture_ = 0;
    int textureSide_ = 0;
    int imageWidth_ = 0, imageHeight_ = 0;
    bool failed_ = false;
    std::vector<u8> texels_; // the locked texture: side x side, 4 bytes each
    QuadVertex vertices_[4] = {};
};
