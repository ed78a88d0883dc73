/*
 * Paints a copied 8 by 8 block as enlarged cells and turns a click into a queued colour event.
 * Painting and hit testing share the cell arithmetic of viewer_picture.h, so a click lands on the
 * cell that was drawn there.
 */
#include "app/dialogs/ZoomControl.h"

#include <wx/dcbuffer.h>

wxDEFINE_EVENT(EVT_COLOR_PICKED, wxCommandEvent);

ZoomControl::ZoomControl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ZoomControl::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ZoomControl::onLeftDown, this);
}

void ZoomControl::setBlock(const PixelBlock8x8& block) {
    block_ = block;
    selected_ = -1;
    Refresh(false);
}

void ZoomControl::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // Cells are numbered row by row, so cell 10 is column 2 of row 1. The bytes are blue first,
    // hence p[2] as red.
    const int cw = zoomCellSize(client.x), ch = zoomCellSize(client.y);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < 64; i++) {
        const u8* p = block_.bytes + i * 3;
        dc.SetBrush(wxBrush(wxColour(p[2], p[1], p[0])));
        dc.DrawRectangle(cw * (i % 8), ch * (i / 8), cw, ch);
    }
    dc.SetPen(wxPen(wxColour(192, 192, 192), 1));
    for (int k = 0; k < 8; k++) {
        dc.DrawLine(0, k * ch, client.x, k * ch);
        dc.DrawLine(k * cw, 0, k * cw, client.y);
    }
    if (selected_ >= 0) {
        dc.SetPen(wxPen(wxColour(255, 0, 0), 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(cw * (selected_ % 8) + 1, ch * (selected_ / 8) + 1, cw - 2, ch - 2);
    }
}

// A click outside the cells gives a negative index and changes nothing.
void ZoomControl::onLeftDown(wxMouseEvent& event) {
    const wxSize client = GetClientSize();
    const int cell = zoomCellAt(event.GetX(), event.GetY(), client.x, client.y);
    if (cell < 0) return;
    selected_ = cell;
    // wxQueueEvent takes ownership of the event, so it must be on the heap and not be deleted
    // here.
    wxCommandEvent* picked = new wxCommandEvent(EVT_COLOR_PICKED, GetId());
    picked->SetEventObject(this);
    picked->SetInt(zoomCellColour(block_, cell));
    wxQueueEvent(GetParent()->GetEventHandler(), picked);
    Refresh(false);
}
