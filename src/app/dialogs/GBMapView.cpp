#include "app/dialogs/GBMapView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

GBMapView::GBMapView(wxWindow* parent) : VideoViewerDlg(parent, "GB Map Viewer", 547, true) {
    picture_.resize(256, 256);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    bitmap_ = new BitmapPanel(this, &picture_, wxSize(256, 256));
    left->Add(bitmap_, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* refreshButton = new wxButton(this, 1126, "&Refresh");
    auto* save = new wxButton(this, 1123, "&Save...");
    auto* close = new wxButton(this, 1128, "&Close");
    buttons->Add(refreshButton, 0, wxALL, 2);
    buttons->Add(save, 0, wxALL, 2);
    buttons->Add(close, 0, wxALL, 2);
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
    auto* fields = new wxFlexGridSizer(2, 2, 8);
    position_ = addField(fields, this, "");
    address_ = addField(fields, this, "Address:");
    tile_ = addField(fields, this, "Tile:");
    flip_ = addField(fields, this, "Flip:");
    palette_ = addField(fields, this, "Palette:");
    priority_ = addField(fields, this, "Priority:");
    right->Add(fields, 0, wxALL, 4);
    right->Add(makeColourColumn(this));
    right->Add(makeStretch(this, bitmap_, "mapViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdate(this, "Auto update"), 0, wxALL, 2);
    top->Add(right);
    finishDialog(top);

    refreshButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("map", picture_); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closeWindow(); });
    bitmap_->onPixelPicked = [this](int x, int y, const u8* block) { showEntry(x, y, block); };
    refresh();
}

void GBMapView::refresh() {
    if (renderGbMap(selection_, picture_)) bitmap_->refreshPicture();
}

void GBMapView::showEntry(int x, int y, const u8* block) {
    zoom_->setBlock(block);
    const GbMapEntry entry = gbMapEntryAt(selection_, x, y);
    setFieldText(position_, entry.position);
    setFieldText(address_, entry.addressText);
    setFieldText(tile_, entry.tile);
    setFieldText(flip_, entry.flip);
    setFieldText(palette_, entry.palette);
    setFieldText(priority_, entry.priority);
}
