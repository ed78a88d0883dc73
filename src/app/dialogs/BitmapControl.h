#pragma once
// A viewer's picture (ViewerPicture layout: 3 bytes a pixel, blue, green, red, top row
// first), stretched over the control or shown at its size with scroll bars. A click sends
// EVT_PIXEL_PICKED to the parent: GetInt() holds x in bits 0-15 and y in bits 16-31, and
// lastBlock() the 8 by 8 block around the pixel. The control does not own the pixels: the
// owner keeps them alive while the control shows them.

#include <wx/scrolwin.h>

#include "app/viewer_picture.h"

wxDECLARE_EVENT(EVT_PIXEL_PICKED, wxCommandEvent);

class BitmapControl : public wxScrolledWindow {
public:
    BitmapControl(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    void setPictureSize(int width, int height);
    void setPixels(const u8* pixels) { pixels_ = pixels; }
    void setStretch(bool stretch);
    bool getStretch() const { return stretch_; }
    // Redraws from the pixels as they are now.
    void refreshPicture() { Refresh(false); }
    const PixelBlock8x8& lastBlock() const { return lastBlock_; }

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);

    const u8* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool stretch_ = false;
    PixelBlock8x8 lastBlock_;
};
