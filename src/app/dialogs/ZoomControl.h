#pragma once
// An 8 by 8 pixel block (PixelBlock8x8) shown enlarged with a grid; a click selects the
// cell, frames it in red and posts EVT_COLOR_PICKED to the parent with the cell's colour
// (Bgr555) in GetInt().

#include <wx/window.h>

#include "app/viewer_picture.h"

wxDECLARE_EVENT(EVT_COLOR_PICKED, wxCommandEvent);

class ZoomControl : public wxWindow {
public:
    ZoomControl(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(96, 96));

    // Copies the block and clears the selection.
    void setBlock(const PixelBlock8x8& block);
    int selectedCell() const { return selected_; }

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);

    PixelBlock8x8 block_;
    int selected_ = -1;
};
