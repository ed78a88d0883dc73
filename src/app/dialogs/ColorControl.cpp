/*
 * Paints a window in one colour: setColor stores it and requests a repaint, and onPaint converts
 * it to RGB and clears the client area with it.
 */
#include "app/dialogs/ColorControl.h"

#include <wx/dcclient.h>

ColorControl::ColorControl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN) {
    // onPaint fills the whole area itself, so no separate background erase is wanted, which avoids
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ColorControl::onPaint, this);
}

void ColorControl::setColor(Bgr555 colour) {
    colour_ = colour;
    Refresh(false);
}

void ColorControl::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(
        wxBrush(wxColour(bgr555Red(colour_), bgr555Green(colour_), bgr555Blue(colour_))));
    dc.Clear();
}
