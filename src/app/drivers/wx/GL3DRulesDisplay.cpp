/*
 * Draws frames as one textured quad through OpenGL, using a square texture that also has a CPU
 * copy. startOutput makes the canvas and context, then applies the pixel format and picks the
 * filter; resizeFilterOutput builds the texture for the resulting image size. Each presentFrame
 * writes the picture into texels_, uploads the used corner, draws the quad and swaps. Texture,
 * image size and vertices have to agree, so the vertices are rebuilt whenever one of their inputs
 * may have changed.
 */
#include "app/drivers/wx/GL3DRulesDisplay.h"

#include <GL/gl.h>

#include <wx/glcanvas.h>

#include "app/drivers/wx/DisplayCanvas.h"
#include "gba/video_line.h"
#include "services/shell_services.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

IDisplay* makeGL3DRulesDisplay() {
    return new GL3DRulesDisplay;
}

GL3DRulesDisplay::~GL3DRulesDisplay() {
    stopOutput();
}

bool GL3DRulesDisplay::startOutput() {
    for (bool& available : fullScreenModeAvailable)
        available = false;
    canvas_ = makeGlDisplayCanvas();
    if (!canvas_) {
        if (displaySettings.writeTraceLog)
            displaySettings.writeTraceLog("Error creating Direct3D object\n");
        return false;
    }
    // A context belongs to the canvas it was made for, and every GL call below needs it current.
    // On failure the canvas and context stay in their members until stopOutput releases them.
    context_ = new wxGLContext(canvas_);
    if (!context_->IsOK() || !canvas_->SetCurrent(*context_)) {
        if (displaySettings.writeTraceLog)
            displaySettings.writeTraceLog("Error creating Direct3DDevice 80004005\n");
        return false;
    }
    canvas_->repaint = [this] { draw(); };
    // The adapter format is always X8R8G8B8 here.
    const PixelFormat format = formatFromAdapterFormat(22);
    displaySettings.fsColorDepth = format.depth;
    applyPixelFormat(format);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    // resizeFilterOutput sets this flag when the texture can't be made. Clearing it before the
    // filter is chosen and testing it afterwards turns such a failure into a failed start.
    failed_ = false;
    chooseFilterAndBlender(*this);
    if (failed_) return false;
    enableDroppedFiles();
    return true;
}

void GL3DRulesDisplay::stopOutput() {
    releaseGlOutput(canvas_, context_, texture_);
    imageWidth_ = imageHeight_ = 0;
}

void GL3DRulesDisplay::applySamplerFilter(bool linear) {
    if (!texture_) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

bool GL3DRulesDisplay::createFilterTexture(int width, int height) {
    int side = direct3DTextureSide(width, height);
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    // The side is cut to the driver's limit, for example from 4096 to 2048. An active filter is
    // switched off in that case, because its enlarged output is what needs the bigger texture. A
    // reported limit of 0 is ignored.
    if (most > 0 && side > most) {
        side = most;
        if (displaySettings.pixelFilterFn) {
            displaySettings.pixelFilterFn = nullptr;
            showErrorBox(0, "3D card cannot support needed texture size for filter function. "
                            "Disabling it");
        }
    }
    if (texture_) glDeleteTextures(1, &texture_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Zero filling leaves the part of the square outside the picture black instead of undefined.
    texels_.assign(size_t(side) * side * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels_.data());
    // An allocation failure shows up only through glGetError. Returning here leaves the recorded
    // image size unchanged, so the new size is not taken as ready.
    if (glGetError() != GL_NO_ERROR) return false;
    textureSide_ = side;
    const int d3dFilter = displaySettings.d3dFilter;
    // Values outside 0 to 3 count as 0, and only 1 selects linear sampling; 0, 2 and 3 all give
    // nearest.
    applySamplerFilter((d3dFilter < 0 || d3dFilter > 3 ? 0 : d3dFilter) == 1);
    imageWidth_ = width;
    imageHeight_ = height;
    return true;
}

bool GL3DRulesDisplay::resizeFilterOutput(int width, int height) {
    if (!context_) return false;
    canvas_->SetCurrent(*context_);
    // The texture is remade only for a new size or when there is none yet; otherwise just the
    // vertices are refreshed.
    if ((width != imageWidth_ || height != imageHeight_ || !texture_) &&
        !createFilterTexture(width, height)) {
        failed_ = true;
        return false;
    }
    buildQuadVertices(vertices_, displaySettings.drawAreaWidth, displaySettings.drawAreaHeight,
                      imageWidth_, imageHeight_, textureSide_);
    return true;
}

void GL3DRulesDisplay::resizeWindowArea(int width, int height) {
    // The canvas covers the window; the picture goes to the presentation rectangle in it.
    if (canvas_ && width > 0 && height > 0 && displayHostWindow)
        canvas_->SetSize(displayHostWindow->GetClientSize());
    buildQuadVertices(vertices_, width, height, imageWidth_, imageHeight_, textureSide_);
}

void GL3DRulesDisplay::applyDriverOption(const char* name, int value) {
    // Changes the sampling of the existing texture at once. The value is not stored here, so a
    // texture made later takes its sampling from displaySettings.
    if (!context_ || std::string(name) != "d3dFilter") return;
    canvas_->SetCurrent(*context_);
    applySamplerFilter(value == 1);
}

void GL3DRulesDisplay::draw() {
    const int W = displaySettings.drawAreaWidth, H = displaySettings.drawAreaHeight;
    setGlPictureViewport(canvas_);
    // Pre-transformed coordinates put pixel centres on whole numbers; GL puts them at .5.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half-pixel shift lines the two conventions up: with W = 240 the range is -0.5 to 239.5,
    // so x = 0 falls on the centre of the first pixel. The swapped bottom and top make y grow
    // downwards.
    glOrtho(-0.5, W - 0.5, H - 0.5, -0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 1, 0); // 0x000000FF
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLE_STRIP);
    for (const QuadVertex& v : vertices_) {
        glTexCoord2f(v.u, v.v);
        glVertex2f(v.x, v.y);
    }
    glEnd();
}

void GL3DRulesDisplay::presentFrame() {
    if (!context_ || !texture_ || !screenBuffer) return;
    canvas_->SetCurrent(*context_);
    const DisplaySettings& s = displaySettings;
    // The drawing area may have changed since the last frame without a resize call, so the quad is
    // fitted again.
    buildQuadVertices(vertices_, s.drawAreaWidth, s.drawAreaHeight, imageWidth_, imageHeight_,
                      textureSide_);
    const FrameImage image = prepareFrameImage(texels_.data(), textureSide_ * 4, true);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows in texels_ are a full texture side apart, while only the image is uploaded. With a side
    // of 512 and an image 240 wide, GL reads 240 pixels and then skips 272 to reach the next row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, textureSide_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_BGRA, GL_UNSIGNED_BYTE,
                    texels_.data());
    draw();
    // The text is drawn after the quad and before the swap, so it lies over the picture and
    // appears in the same frame.
    if (s.textMethod == 2)
        drawGlMessages(collectPlatformMessages(0, s.drawAreaHeight), s.drawAreaWidth,
                       s.drawAreaHeight);
    canvas_->followVsync();
    canvas_->SwapBuffers();
}
