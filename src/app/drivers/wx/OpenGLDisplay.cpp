/*
 * Draws frames through OpenGL as a single textured quad, and also holds the factory that picks a
 * back-end by render method. After startOutput has made the context, projection and pixel format,
 * resizeFilterOutput supplies a texture for the chosen image size. presentFrame then uploads the
 * prepared pixels, draws, adds messages and swaps. The texture can be larger than the image, so
 * the recorded image size decides which part of it is shown.
 */
#include "app/drivers/wx/OpenGLDisplay.h"

#include <GL/gl.h>

#include <wx/glcanvas.h>

#include "app/drivers/wx/DisplayCanvas.h"
#include "gba/video_line.h"

IDisplay* makeOpenGLDisplay() {
    return new OpenGLDisplay;
}

IDisplay* makeDisplay(int renderMethod) {
    switch (renderMethod) {
    case DISPLAY_GDI: return makeGdiDisplay();
    case DISPLAY_DIRECTDRAW: return makeX11SurfaceDisplay();
    case DISPLAY_DIRECT3D: return makeGL3DRulesDisplay();
    case DISPLAY_OPENGL: return makeOpenGLDisplay();
    // An unknown method gives null, so callers must check before starting the display. The caller
    // owns the returned object.
    default: return nullptr;
    }
}

OpenGLDisplay::OpenGLDisplay() : output_(0x400000) {}

OpenGLDisplay::~OpenGLDisplay() {
    stopOutput();
}

void OpenGLDisplay::resizeWindowArea(int width, int height) {
    // Resize calls can come before the context exists or after it is released; there is no GL
    // state to change then.
    if (!context_) return;
    // The canvas covers the window; the picture goes to the presentation rectangle in it.
    if (canvas_ && width > 0 && height > 0 && displayHostWindow)
        canvas_->SetSize(displayHostWindow->GetClientSize());
    canvas_->SetCurrent(*context_);
    setGlPictureViewport(canvas_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the drawing area, which lets draw and the message overlay use
    // window coordinates directly.
    glOrtho(0, width, height, 0, 0, 1); // y grows downwards
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool OpenGLDisplay::startOutput() {
    for (bool& available : fullScreenModeAvailable)
        available = false;
    canvas_ = makeGlDisplayCanvas();
    const auto trace = [](const char* text) {
        if (displaySettings.writeTraceLog) displaySettings.writeTraceLog(text);
    };
    if (!canvas_) {
        trace("Failed ChoosePixelFormat\n");
        return false;
    }
    context_ = new wxGLContext(canvas_);
    if (!context_->IsOK()) {
        trace("Failed wglCreateContext\n");
        return false;
    }
    if (!canvas_->SetCurrent(*context_)) {
        trace("Failed wglMakeCurrent\n");
        return false;
    }
    canvas_->repaint = [this] { draw(); };
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    // Needs the context made current above, since it returns early without one. It sets the
    // projection that draw relies on and does not set itself.
    resizeWindowArea(displaySettings.drawAreaWidth, displaySettings.drawAreaHeight);
    const PixelFormat format = openGlPixelFormat();
    displaySettings.fsColorDepth = format.depth;
    applyPixelFormat(format);
    // Cleared before the filter is chosen so that a result from an earlier start can't decide this
    // one.
    failed_ = false;
    chooseFilterAndBlender(*this);
    if (failed_) return false;
    enableDroppedFiles();
    return true;
}

void OpenGLDisplay::stopOutput() {
    releaseGlOutput(canvas_, context_, texture_);
    // A zero image size can't match a real one, so the next start builds its texture afresh.
    imageWidth_ = imageHeight_ = 0;
}

void OpenGLDisplay::applyGlTextureFilter(int value) {
    const GLint filter = value == 1 ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void OpenGLDisplay::createGlTexture(int width, int height) {
    const int side = openGlTextureSide(width, height);
    // Kept as a float so that the divisions in draw give fractions instead of whole numbers.
    textureSide_ = float(side);
    glGenTextures(1, &texture_);
    const int glFilter = displaySettings.glFilter;
    // This call also binds the new texture, so it must come before glTexImage2D, which works on
    // whatever is bound. A setting other than 0 or 1 falls back to 0, nearest.
    applyGlTextureFilter(glFilter < 0 || glFilter > 1 ? 0 : glFilter);
    // The null pointer reserves storage without filling it; the pixels arrive with presentFrame's
    // upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    imageWidth_ = width;
    imageHeight_ = height;
}

bool OpenGLDisplay::resizeFilterOutput(int width, int height) {
    if (!context_) return false;
    // A matching texture is kept, which avoids rebuilding it when the filter changes but the
    // output size does not.
    if (texture_ && width == imageWidth_ && height == imageHeight_) return true;
    canvas_->SetCurrent(*context_);
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    createGlTexture(width, height);
    return true;
}

void OpenGLDisplay::applyDriverOption(const char* name, int value) {
    // Unlike the stored setting, which falls back to 0, an out-of-range value here is ignored and
    // the current sampling stays.
    if (!context_ || std::string(name) != "glFilter" || value < 0 || value > 1) return;
    canvas_->SetCurrent(*context_);
    applyGlTextureFilter(value);
}

void OpenGLDisplay::draw() {
    const float W = float(displaySettings.drawAreaWidth);
    const float H = float(displaySettings.drawAreaHeight);
    // These are the used fractions of the texture. An image of 240 x 160 in a side of 256 gives u
    // = 0.9375 and v = 0.625, so the unused margin is never stretched into view.
    const float u = float(imageWidth_) / textureSide_, v = float(imageHeight_) / textureSide_;
    // The window may have changed its size since the last frame.
    setGlPictureViewport(canvas_);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glColor4f(1, 1, 1, 1);
    // Both branches draw the same rectangle. A strip takes its corners in zigzag order, with the
    // bottom left third, while a quad goes round the edge, so the last two vertices are swapped.
    if (displaySettings.glType == 0) {
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0, 0), glVertex3f(0, 0, 0);
        glTexCoord2f(u, 0), glVertex3f(W, 0, 0);
        glTexCoord2f(0, v), glVertex3f(0, H, 0);
        glTexCoord2f(u, v), glVertex3f(W, H, 0);
    } else {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex3f(0, 0, 0);
        glTexCoord2f(u, 0), glVertex3f(W, 0, 0);
        glTexCoord2f(u, v), glVertex3f(W, H, 0);
        glTexCoord2f(0, v), glVertex3f(0, H, 0);
    }
    glEnd();
}

void OpenGLDisplay::presentFrame() {
    if (!context_ || !texture_ || !screenBuffer) return;
    canvas_->SetCurrent(*context_);
    const DisplaySettings& s = displaySettings;
    // The filter writes 4-byte pixels into output_. With no filter, null is passed and the upload
    // uses whatever buffer image.pixels points to.
    const FrameImage image = prepareFrameImage(s.pixelFilterFn ? output_.data() : nullptr,
                                               s.filterOutputWidth * 4, false);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Source rows can be longer than the visible width, so GL has to be told their real length or
    // each row would start at the wrong pixel.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.rowPixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels);
    draw();
    if (platformDrawsMessages(image))
        drawGlMessages(collectPlatformMessages(0, s.drawAreaHeight), s.drawAreaWidth,
                       s.drawAreaHeight);
    // The interval applies to the current context and has to be set before the swap it should
    // affect.
    canvas_->followVsync();
    canvas_->SwapBuffers();
}
