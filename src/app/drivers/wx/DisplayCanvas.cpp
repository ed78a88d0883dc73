/*
 * Supplies the child windows that display back-ends draw into, along with the text overlay and the
 * cleanup they share. A bitmap back-end hands each frame to DisplayCanvas, which keeps it so that
 * a later paint event can draw it again. GL back-ends draw by themselves and use the helpers here
 * for viewport, messages and swap interval, with their context current. Both kinds of canvas are
 * children of displayHostWindow, which must be set before one is made.
 */
#include "app/drivers/wx/DisplayCanvas.h"

#include <GL/gl.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "app/app_clock.h"
#include "app/drivers/wx/GlSwapInterval.h"

wxWindow* displayHostWindow = nullptr; // not saved: set by the shell

namespace {

wxColour colourOf(u32 rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

wxGLAttributes canvasAttributes() {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    return attributes;
}

void fitToHost(wxWindow* canvas) {
    canvas->SetSize(displayHostWindow->GetClientSize());
    canvas->Show();
}

} // namespace

// The text is copied into strings, so the result outlives the local line array and can be kept by
// a canvas for later repaints.
std::vector<CanvasMessage> collectPlatformMessages(int left, int bottom) {
    PlatformMessageLine lines[kMessageSlotCount];
    const int n = layoutPlatformMessages(appClock().milliseconds(), left, bottom, lines);
    std::vector<CanvasMessage> out;
    for (int i = 0; i < n; i++)
        out.push_back({lines[i].text, lines[i].x, lines[i].y});
    return out;
}

void drawPlatformMessages(wxDC& dc, const std::vector<CanvasMessage>& messages) {
    if (messages.empty()) return;
    const DisplaySettings& s = displaySettings;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // All outlines go down before any main text, so the outline of one line can't cover the
    // letters of another.
    if (s.outlinedText) {
        dc.SetTextForeground(colourOf(outlineColorRgb(s.textColor)));
        for (const CanvasMessage& m : messages)
            for (const auto& d : kOutlineOffsets)
                dc.DrawText(wxString::FromUTF8(m.text), m.x + d[0], m.y + d[1]);
    }
    dc.SetTextForeground(colourOf(textColorRgb(s.textColor)));
    for (const CanvasMessage& m : messages)
        dc.DrawText(wxString::FromUTF8(m.text), m.x, m.y);
}

DisplayCanvas::DisplayCanvas(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    // Tells the toolkit that the paint handler covers the whole window, so it doesn't erase the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &DisplayCanvas::onPaint, this);
}

void DisplayCanvas::showFrame(const wxBitmap& bitmap, wxPoint at,
                              std::vector<CanvasMessage> messages) {
    // The frame is stored even when the canvas is hidden, so the first paint after it appears
    // shows the latest picture.
    frame_ = bitmap;
    at_ = at;
    messages_ = std::move(messages);
    // Drawn at once through a client context. Invalidating the window every frame instead
    // makes the toolkit attach a timer to the main loop each time; under a game loop run
    // from idle time they pile up (tens of thousands within the hour) until the loop's
    // bookkeeping takes most of a core. Exposes still come through onPaint.
    if (!IsShownOnScreen()) return;
    wxClientDC dc(this);
    paint(dc);
}

void DisplayCanvas::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    paint(dc);
}

void DisplayCanvas::paint(wxDC& dc) {
    // Black around the picture only: clearing under it too would flicker without a paint
    // event's double buffer.
    const wxSize size = GetClientSize();
    const wxRect picture = frame_.IsOk() ? wxRect(at_, frame_.GetSize()) : wxRect();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (picture.IsEmpty()) {
        dc.DrawRectangle(0, 0, size.x, size.y);
    } else {
        dc.DrawRectangle(0, 0, size.x, picture.y);
        // GetBottom and GetRight name the last row and column inside the picture. With y 10 and
        // height 160, GetBottom is 169, so in a client area 200 high this band starts at 170 and
        // is 200 - 169 - 1 = 30 high.
        dc.DrawRectangle(0, picture.GetBottom() + 1, size.x, size.y - picture.GetBottom() - 1);
        dc.DrawRectangle(0, picture.y, picture.x, picture.height);
        dc.DrawRectangle(picture.GetRight() + 1, picture.y, size.x - picture.GetRight() - 1,
                         picture.height);
        dc.DrawBitmap(frame_, at_);
    }
    drawPlatformMessages(dc, messages_);
}

GLDisplayCanvas::GLDisplayCanvas(wxWindow* parent) : wxGLCanvas(parent, canvasAttributes()) {
    Bind(wxEVT_PAINT, &GLDisplayCanvas::onPaint, this);
}

void GLDisplayCanvas::followVsync() {
    const int wanted = displaySettings.vsync ? 1 : 0;
    // swapInterval_ starts at -1, which matches neither 0 nor 1, so the first call always gets
    // past this test.
    if (wanted == swapInterval_) return;
    // A driver without the extension never waits; asking again each frame would not help.
    setGlSwapInterval(wanted != 0);
    // Stored whatever the call returned, so a refusal is not retried until the setting changes.
    swapInterval_ = wanted;
}

void GLDisplayCanvas::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (repaint) repaint();
}

void drawGlMessages(const std::vector<CanvasMessage>& messages, int width, int height) {
    if (messages.empty() || width <= 0 || height <= 0) return;
    // Text drawn on a key colour into a bitmap, the key made transparent.
    const wxColour key(1, 2, 3);
    // The bitmap covers the whole drawing area, so message positions can be used unchanged and the
    // quad below maps one texel to one pixel.
    wxBitmap bitmap(width, height, 24);
    {
        // The inner block ends the memory DC before the bitmap is converted, because a bitmap
        // should not be read while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(key));
        dc.Clear();
        drawPlatformMessages(dc, messages);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::vector<u8> rgba(size_t(width) * height * 4);
    const u8* rgb = image.GetData();
    for (size_t i = 0; i < size_t(width) * height; i++) {
        // Only an exact match with the key is transparent. Pure black (0, 0, 0) differs from it
        // and stays opaque, so black text or outlines survive.
        const bool clear = rgb[3 * i] == 1 && rgb[3 * i + 1] == 2 && rgb[3 * i + 2] == 3;
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = clear ? 0 : 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The back-ends leave their own row length set for frame uploads. These rows are tightly
    // packed, so it must return to 0 or the text would be read skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    // The caller's projection is saved and restored around the overlay. The modelview matrix is
    // used as it stands, so it has to be the identity here.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(1, 0), glVertex2f(float(width), 0);
    glTexCoord2f(1, 1), glVertex2f(float(width), float(height));
    glTexCoord2f(0, 1), glVertex2f(0, float(height));
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Blending goes off again so that the next frame's quad is drawn opaque, whatever its alpha
    // bytes hold.
    glDisable(GL_BLEND);
    glDeleteTextures(1, &texture);
}

void setGlPictureViewport(const wxWindow* canvas) {
    const ScreenRect& r = displaySettings.presentRect;
    const int height = canvas ? canvas->GetClientSize().y : r.bottom;
    // For a canvas 600 high and a rectangle from top 100 to bottom 500, the GL origin is 600 - 500
    // = 100 and the height 400. Without a canvas the height equals r.bottom, which puts the origin
    // at 0.
    glViewport(r.left, height - r.bottom, r.right - r.left, r.bottom - r.top);
}

DisplayCanvas* makeDisplayCanvas() {
    if (!displayHostWindow) return nullptr;
    auto* canvas = new DisplayCanvas(displayHostWindow);
    fitToHost(canvas);
    return canvas;
}

GLDisplayCanvas* makeGlDisplayCanvas() {
    // Without GLX the toolkit's canvas cannot be made at all: the back-end fails cleanly.
    if (!displayHostWindow || !glxAvailable()) return nullptr;
    auto* canvas = new GLDisplayCanvas(displayHostWindow);
    fitToHost(canvas);
    return canvas;
}

void releaseGlOutput(GLDisplayCanvas*& canvas, wxGLContext*& context, unsigned& texture) {
    // The order matters: a texture can be deleted only while its context is current, and that
    // needs the canvas, so the texture goes first, then the context, then the window. Null or zero
    // arguments are skipped, which lets this clean up a start that failed halfway and be called
    // twice.
    if (context && canvas && texture) {
        canvas->SetCurrent(*context);
        glDeleteTextures(1, &texture);
    }
    texture = 0;
    delete context;
    context = nullptr;
    if (canvas) canvas->Destroy();
    canvas = nullptr;
}

wxDEFINE_EVENT(EVT_JOYPAD_KEY, wxCommandEvent);

void sendJoypadKeyToFocus(int device, int subCode) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return;
    wxCommandEvent event(EVT_JOYPAD_KEY, focus->GetId());
    // Device 1 with sub-code 5 gives 256 + 5 = 261. The sub-code must fit in eight bits to stay
    // apart from the device.
    event.SetInt(device << 8 | subCode);
    event.SetEventObject(focus);
    // The event is handled before this call returns, not queued, so the dialog's handler runs
    // inside the driver's key report.
    focus->GetEventHandler()->ProcessEvent(event);
}
