#pragma once
// The windows the display back-ends draw into: a plain window that paints the last
// presented bitmap (device-context and surface back-ends) and an OpenGL canvas. Each
// back-end puts its own canvas over the whole client area of displayHostWindow.

#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/glcanvas.h>
#include <wx/window.h>

#include "app/drivers/DisplayShared.h"

// The window the shell hands the display: the main window (or the demo's frame).
extern wxWindow* displayHostWindow;

struct CanvasMessage {
    std::string text;
    int x, y;
};
// The screen messages as the platform draws them, over an area with this left and bottom.
std::vector<CanvasMessage> collectPlatformMessages(int left, int bottom);
// Transparent text, outlined when "outlinedText" is set, in the colour of "textColor".
void drawPlatformMessages(wxDC& dc, const std::vector<CanvasMessage>& messages);

class DisplayCanvas : public wxWindow {
public:
    explicit DisplayCanvas(wxWindow* parent);
    // Shows a bitmap at a place of the canvas with the messages over it, at once.
    void showFrame(const wxBitmap& bitmap, wxPoint at, std::vector<CanvasMessage> messages);

private:
    void onPaint(wxPaintEvent& event);
    void paint(wxDC& dc);
    wxBitmap frame_;
    wxPoint at_;
    std::vector<CanvasMessage> messages_;
};

class GLDisplayCanvas : public wxGLCanvas {
public:
    explicit GLDisplayCanvas(wxWindow* parent);
    std::function<void()> repaint; // draws the last frame again after an expose
    // With its context current, before a swap: follows the "vsync" setting whenever it
    // changed (the first swap always sets it).
    void followVsync();

private:
    void onPaint(wxPaintEvent& event);
    int swapInterval_ = -1; // what the context was last set to, -1 not yet
};

// Draws the message lines as an alpha-blended overlay in the current GL context, whose
// projection maps window pixels (y down).
void drawGlMessages(const std::vector<CanvasMessage>& messages, int width, int height);

// Points GL's viewport at the presentation rectangle of the canvas (GL counts rows from the
// bottom); the rest of the canvas shows the clear colour.
void setGlPictureViewport(const wxWindow* canvas);

// The canvas of a back-end, made over displayHostWindow's client area; null without a host.
DisplayCanvas* makeDisplayCanvas();
GLDisplayCanvas* makeGlDisplayCanvas();
// Releases what a GL back-end's start made: its texture (in its own context), the context
// and the canvas; all three are left empty.
void releaseGlOutput(GLDisplayCanvas*& canvas, wxGLContext*& context, unsigned& texture);

// Key capture for the binding dialogs: the input driver's report of a newly pressed key
// (device, sub-code), sent to the window that has the focus.
wxDECLARE_EVENT(EVT_JOYPAD_KEY, wxCommandEvent);
// Install as inputSettings.sendJoypadKey: the event's int is device << 8 | sub-code.
void sendJoypadKeyToFocus(int device, int subCode);
