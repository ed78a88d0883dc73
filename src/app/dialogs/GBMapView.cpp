#include "app/dialogs/GBMapView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/dialogs/BitmapControl.h"
#include "app/dialogs/ZoomControl.h"

GBMapView::GBMapView(wxWindow* parent)
    : VideoViewerDlg(parent, "GB Map Viewer", 547, kGbMapViewPlacement) {
    picture_.resize(256, 256);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    bitmap_ = new BitmapControl(this, 1120, wxSize(256, 256));
    left->Add(bitmap_, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kRefreshId, "&Refresh"), 0, wxALL, 2);
    buttons->Add(new wxButton(this, 1123, "&Save..."), 0, wxALL, 2);
    buttons->Add(new wxButton(this, kCloseId, "&Close"), 0, wxALL, 2);
    left->Add(buttons);
    top->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    choices->Add(makeChoiceGroup(this, "Char Base", 1245, {"0x8000", "0x8800"},
                                 [this](int i) {
                                     selection_.tileArea = i;
                                     refresh();
                                 }),
                 0, wxALL, 2);
    choices->Add(makeChoiceGroup(this, "Map Base", 1115, {"0x9800", "0x9C00"},
                                 [this](int i) {
                                     selection_.mapArea = i;
                                     refresh();
                                 }),
                 0, wxALL, 2);
    right->Add(choices);
    right->Add(makeStretch(this, bitmap_, "mapViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdateBox(this, "Auto update"), 0, wxALL, 2);
    auto* fields = new wxFlexGridSizer(2, 2, 8);
    position_ = addField(fields, this, "");
    position_->SetId(1222);
    address_ = addField(fields, this, "Address:");
    tile_ = addField(fields, this, "Tile:");
    flip_ = addField(fields, this, "Flip:");
    palette_ = addField(fields, this, "Palette:");
    priority_ = addField(fields, this, "Priority:");
    right->Add(fields, 0, wxALL, 4);
    right->Add(makeColourColumn(this, 1132));
    top->Add(right);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); }, kRefreshId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("map", picture_); }, 1123);
    Bind(EVT_PIXEL_PICKED, [this](wxCommandEvent& event) {
        zoom_->setBlock(bitmap_->lastBlock());
        showEntry(event.GetInt() & 0xFFFF, event.GetInt() >> 16);
    });
    finishDialog(top,
                 {{1120, kAnchorWiden | kAnchorHeighten},
                  {kRefreshId, kAnchorMoveY},
                  {kCloseId, kAnchorMoveY},
                  {1123, kAnchorMoveY},
                  {1129, kAnchorMoveY},
                  {1043, kAnchorMoveY},
                  {1044, kAnchorMoveY},
                  {1045, kAnchorMoveY}},
                 true);
    refresh();
}

void GBMapView::refresh() {
    if (renderGbMap(selection_, picture_)) showPicture(bitmap_, picture_);
}

void GBMapView::showEntry(int x, int y) {
    const GbMapEntry entry = gbMapEntryAt(selection_, x, y);
    setFieldText(position_, entry.position);
    setFieldText(address_, entry.addressText);
    setFieldText(tile_, entry.tile);
    setFieldText(flip_, entry.flip);
    setFieldText(palette_, entry.palette);
    setFieldText(priority_, entry.priority);
}
