/*
 * A small control that remembers a single colour, 0 (black) at first, and shows the latest one
 * given to setColor.
 */
#pragma once
// One colour (Bgr555) filling a sunken box.

#include <wx/window.h>

#include "app/viewer_picture.h"

class ColorControl : public wxWindow {
public:
    ColorControl(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(48, 48));
    void setColor(Bgr555 colour);
    Bgr555 color() const { return colour_; }

private:
    void onPaint(wxPaintEvent& event);
    Bgr555 colour_ = 0;
};
