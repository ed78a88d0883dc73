/*
 * Draws one background layer into picture_ and shows it beside its settings. The radio buttons
 * change selection_ and call refresh, which renders, brings the buttons in line with the video
 * mode and fills the layer's fields. A click in the picture takes another path: the picked pixel
 * goes to showEntry, which looks up the map entry using the selection_ and picture_ that the last
 * refresh left.
 */
#include "app/dialogs/MapView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/dialogs/BitmapControl.h"
#include "app/dialogs/ZoomControl.h"
#include "gba/memory_bus.h"

MapView::MapView(wxWindow* parent) : VideoViewerDlg(parent, "Map view", 526, kMapViewPlacement) {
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
    // The buttons of each group side by side, the groups one under the other.
    const GroupPanel frameGroup = makeGroup(this, "Frame", wxHORIZONTAL);
    wxStaticBoxSizer* frameBox = frameGroup.box;
    for (int i = 0; i < 2; i++) {
        // wxRB_GROUP on the first button alone starts a group that the following buttons join. The
        // backgrounds below do the same, so a frame and a background can be chosen independently.
        frames_[i] =
            new wxRadioButton(frameBox->GetStaticBox(), 1113 + i, wxString::Format("Frame %d", i),
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        frameBox->Add(frames_[i]);
        // i is captured by value because the handler runs long after the loop has ended.
        frames_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            selection_.frame = i;
            refresh();
        });
    }
    right->Add(closeGroup(frameGroup), 0, wxEXPAND | wxALL, 2);
    const GroupPanel bgGroup = makeGroup(this, "Background", wxHORIZONTAL);
    wxStaticBoxSizer* bgBox = bgGroup.box;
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
    right->Add(closeGroup(bgGroup), 0, wxEXPAND | wxALL, 2);
    // Is given bitmap_, so the picture control has to exist by now.
    right->Add(makeStretch(this, bitmap_, "mapViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdateBox(this, "Auto update"), 0, wxALL, 2);

    // Two columns filled row by row, so the order of these calls is the order on screen. The first
    // eight fields are written by refresh, the last five by showEntry after a click.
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
    position_->SetId(1222);
    address_ = addField(fields, this, "Address:");
    tile_ = addField(fields, this, "Tile:");
    flip_ = addField(fields, this, "Flip:");
    palette_ = addField(fields, this, "Palette:");
    right->Add(fields, 0, wxALL, 4);
    right->Add(makeColourColumn(this, 1132));
    top->Add(right);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); }, kRefreshId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("map", picture_); }, 1123);
    // The event packs the pixel into one int, x in the low 16 bits and y above them. For x 17 and
    // y 300 it carries 19660817: the mask gives back 17 and the shift 300.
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
    // Has to come last: refresh writes to the buttons and fields, and the field pointers have no
    // value until addField has set them.
    refresh();
}

void MapView::refresh() {
    // Without video memory nothing is touched, and the window keeps what it showed before.
    if (!vramBuffer) return;
    // Modes 6 and 7 draw nothing: the picture stays, the buttons and fields follow.
    renderGbaMap(selection_, picture_);
    // Asked for after rendering; this class does not set selection_.mode itself. Bits 0 to 3 stand
    // for BG0 to BG3 and bit 4 for both frame buttons. A value of 0x14 would enable BG2 and the
    // frames and grey out the other backgrounds.
    const int enabled = gbaMapButtonsEnabled(selection_.mode);
    for (int i = 0; i < 4; i++)
        backgrounds_[i]->Enable((enabled >> i) & 1);
    for (wxRadioButton* frame : frames_)
        frame->Enable((enabled >> 4) & 1);
    // SetValue sends no radio button event, so this does not call refresh again. Both selections
    // index arrays, so the background must stay within 0 to 3 and the frame within 0 to 1.
    backgrounds_[selection_.background]->SetValue(true);
    frames_[selection_.frame]->SetValue(true);
    showPicture(bitmap_, picture_);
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

// x and y are picture pixels. refresh does not rewrite these five fields, so they describe the
// last click until the next one.
void MapView::showEntry(int x, int y) {
    const GbaMapEntry entry = gbaMapEntryAt(selection_, picture_, x, y);
    setFieldText(position_, entry.position);
    setFieldText(address_, entry.addressText);
    setFieldText(tile_, entry.tile);
    setFieldText(flip_, entry.flip);
    setFieldText(palette_, entry.palette);
}
