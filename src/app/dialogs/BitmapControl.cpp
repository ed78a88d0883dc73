/*
 * Paints a caller's pixel buffer into a scrolled window and turns left clicks into events for the
 * parent. Size, pointer and stretch flag are set separately and read afresh by both painting and
 * hit testing, so the buffer must hold width * height * 3 bytes whenever either runs. Setting new
 * pixels does not repaint by itself; refreshPicture does.
 */
#include "app/dialogs/BitmapControl.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

wxDEFINE_EVENT(EVT_PIXEL_PICKED, wxCommandEvent);

BitmapControl::BitmapControl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxScrolledWindow(parent, id, wxDefaultPosition, size,
                       wxHSCROLL | wxVSCROLL | wxBORDER_SUNKEN) {
    // wxAutoBufferedPaintDC needs this style; in return onPaint has to fill the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(1, 1);
    SetVirtualSize(0, 0);
    Bind(wxEVT_PAINT, &BitmapControl::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BitmapControl::onLeftDown, this);
}

void BitmapControl::setPictureSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // A zero virtual size leaves nothing to scroll, so the bars go away while stretched.
    SetVirtualSize(stretch_ ? wxSize(0, 0) : wxSize(width, height));
    Refresh(false);
}

void BitmapControl::setStretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    SetVirtualSize(stretch_ ? wxSize(0, 0) : wxSize(width_, height_));
    Refresh(true);
}

void BitmapControl::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (!pixels_ || width_ <= 0 || height_ <= 0) return;
    wxImage image(width_, height_, false);
    u8* rgb = image.GetData();
    const size_t count = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < count; i++) {
        // wxImage wants red first, so bytes 0 and 2 of each pixel trade places.
        rgb[3 * i] = pixels_[3 * i + 2];
        rgb[3 * i + 1] = pixels_[3 * i + 1];
        rgb[3 * i + 2] = pixels_[3 * i];
    }
    const wxSize client = GetClientSize();
    if (stretch_) {
        if (client.x <= 0 || client.y <= 0) return;
        dc.DrawBitmap(wxBitmap(image.Scale(client.x, client.y, wxIMAGE_QUALITY_NEAREST)), 0, 0);
    } else {
        // Moves the drawing origin by the scroll position, so (0, 0) below is the picture's
        // corner.
        DoPrepareDC(dc);
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
}

void BitmapControl::onLeftDown(wxMouseEvent& event) {
    int scrollX = 0, scrollY = 0;
    if (!stretch_) CalcUnscrolledPosition(0, 0, &scrollX, &scrollY);
    const wxSize client = GetClientSize();
    const PickedPixel hit = pickPicturePixel(pixels_, width_, height_, stretch_, event.GetX(),
                                             event.GetY(), client.x, client.y, scrollX, scrollY);
    if (!hit.picked) return;
    // Stored first, because ProcessEvent runs the parent's handler at once and that may ask for
    // lastBlock().
    lastBlock_ = hit.block;
    wxCommandEvent picked(EVT_PIXEL_PICKED, GetId());
    picked.SetEventObject(this);
    // x = 5 and y = 3 give 5 + 3 * 65536 = 196613.
    picked.SetInt(hit.x | hit.y << 16);
    GetParent()->GetEventHandler()->ProcessEvent(picked);
}
