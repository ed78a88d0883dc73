/*
 * Declares the IDisplay implementation that draws through a wxWidgets OpenGL context. Canvas,
 * context and texture start out null or zero, so a new object has no drawing resources from its
 * member initializers alone.
 */
#pragma once
// Render method 3: the frame as a textured rectangle through OpenGL 1.1, always 32 bits with
// the bytes in R, G, B order.

#include <vector>

#include "app/drivers/DisplayShared.h"

class GLDisplayCanvas;
class wxGLContext;

class OpenGLDisplay : public IDisplay {
public:
    OpenGLDisplay();
    ~OpenGLDisplay() override;
    bool startOutput() override;
    void stopOutput() override;
    void presentFrame() override;
    // Blanking does nothing here, so the call leaves the canvas as it was.
    void blankScreen() override {}
    bool resizeFilterOutput(int width, int height) override;
    void resizeWindowArea(int width, int height) override;
    void applyDriverOption(const char* name, int value) override;
    DisplayDriverType queryDriverType() override { return DISPLAY_OPENGL; }
    // The driver argument is ignored and left unwritten, so a caller must set its own pointer
    // beforehand.
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid**) override {
        return desktopScreenMode();
    }

private:
    void createGlTexture(int width, int height);
    void applyGlTextureFilter(int value);
    void draw();

    GLDisplayCanvas* canvas_ = nullptr;
    wxGLContext* context_ = nullptr;
    unsigned texture_ = 0;
    int imageWidth_ = 0, imageHeight_ = 0;
    float textureSide_ = 256.0f;
    std::vector<u8> output_;
    bool failed_ = false;
};
