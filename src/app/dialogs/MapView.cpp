#include "app/dialogs/MapView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "gba/memory_bus.h"

MapView::MapView(wxWindow* parent) : VideoViewerDlg(parent, "Map view", 526, true) {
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
    // The buttons of each group side by side, the groups one under the other.
    auto* choices = new wxBoxSizer(wxVERTICAL);
    auto* frameBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Frame");
    for (int i = 0; i < 2; i++) {
        frames_[i] =
            new wxRadioButton(frameBox->GetStaticBox(), 1113 + i, wxString::Format("Frame %d", i),
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        frameBox->Add(frames_[i]);
        frames_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            selection_.frame = i;
            refresh();
        });
    }
    choices->Add(frameBox, 0, wxEXPAND | wxALL, 2);
    auto* bgBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Background");
    for (int i = 0; i < 4; i++) {
        backgrounds_[i] =
            new wxRadioButton(bgBox->GetStaticBox(), 1115 + i, wxString::Format("BG%d", i),
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        bgBox->Add(backgrounds_[i]);
        backgrounds_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            selection_.background = i;
            refresh();
        });
    }
    choices->Add(bgBox, 0, wxEXPAND | wxALL, 2);
    right->Add(choices);

    auto* fields = new wxFlexGridSizer(2, 2, 8);
    mode_ = addField(fields, this, "Mode:");
    mapBase_ = addField(fields, this, "Map Base:");
    charBase_ = addField(fields, this, "Char Base:");
    size_ = addField(fields, this, "Size:");
    colors_ = addField(fields, this, "Colors:");
    priority_ = addField(fields, this, "Priority:");
    mosaic_ = addField(fields, this, "Mosaic:");
    overflow_ = addField(fields, this, "Overflow:");
    position_ = addField(fields, this, "");
    address_ = addField(fields, this, "Address:");
    tile_ = addField(fields, this, "Tile:");
    flip_ = addField(fields, this, "Flip:");
    palette_ = addField(fields, this, "Palette:");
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

void MapView::refresh() {
    if (!vramBuffer) return;
    // Modes 6 and 7 draw nothing: the picture stays, the buttons and fields follow.
    renderGbaMap(selection_, picture_);
    const int enabled = gbaMapButtonsEnabled(selection_.mode);
    for (int i = 0; i < 4; i++)
        backgrounds_[i]->Enable((enabled >> i) & 1);
    for (wxRadioButton* frame : frames_)
        frame->Enable((enabled >> 4) & 1);
    backgrounds_[selection_.background]->SetValue(true);
    frames_[selection_.frame]->SetValue(true);
    bitmap_->refreshPicture();
    const GbaMapFields fields = gbaMapFields(selection_, picture_);
    setFieldText(mode_, fields.mode);
    setFieldText(mapBase_, fields.mapBase);
    setFieldText(charBase_, fields.charBase);
    setFieldText(size_, fields.size);
    setFieldText(colors_, fields.colors);
    setFieldText(priority_, fields.priority);
    setFieldText(mosaic_, fields.mosaic);
    setFieldText(overflow_, fields.overflow);
}

void MapView::showEntry(int x, int y, const u8* block) {
    zoom_->setBlock(block);
    const GbaMapEntry entry = gbaMapEntryAt(selection_, picture_, x, y);
    setFieldText(position_, entry.position);
    setFieldText(address_, entry.addressText);
    setFieldText(tile_, entry.tile);
    setFieldText(flip_, entry.flip);
    setFieldText(palette_, entry.palette);
}
