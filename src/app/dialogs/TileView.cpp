/*
 * Shows tiles as a 256 by 256 sheet, with choice groups and a palette slider that alter a
 * selection. The base class builds the window and routes events; each subclass keeps its own
 * selection_, renders from it in refresh() and looks up a clicked tile with it. Every change
 * follows the same path: store the choice in selection_, then call refresh(). Each subclass
 * constructor must call build(), which creates the remaining controls and draws the first sheet.
 */
#include "app/dialogs/TileView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/dialogs/BitmapControl.h"
#include "app/dialogs/ZoomControl.h"

TileViewBase::TileViewBase(wxWindow* parent, const char* title, int dialogId,
                           const char* placementName)
    : VideoViewerDlg(parent, title, dialogId, placementName) {
    // The picture has the same size as the control made below, one picture pixel to one control
    // pixel at the first size.
    picture_.resize(256, 256);
    bitmap_ = new BitmapControl(this, 1166, wxSize(256, 256));
}

// Called from the subclass constructors, not from the base one, because it ends in the virtual
// refresh(), which needs the subclass and its selection_ to exist. The choice groups are already
// made by then, as arguments of the call.
void TileViewBase::build(std::initializer_list<wxWindow*> choices, int maxPalette) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(bitmap_, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kRefreshId, "Refresh"), 0, wxALL, 2);
    buttons->Add(new wxButton(this, 1123, "Save..."), 0, wxALL, 2);
    buttons->Add(new wxButton(this, kCloseId, "Close"), 0, wxALL, 2);
    left->Add(buttons);
    top->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* group : choices)
        row->Add(group, 0, wxALL, 2);
    right->Add(row);
    right->Add(makeStretch(this, bitmap_, "tileViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdateBox(this, "Automatic update"), 0, wxALL, 2);
    right->Add(new wxStaticText(this, wxID_ANY, "Palette:"), 0, wxLEFT | wxTOP, 4);
    auto* slider = new wxSlider(this, 1165, 0, 0, maxPalette, wxDefaultPosition, wxSize(160, -1),
                                wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    // A page step is a quarter of the palettes: 4 of the 16 when maxPalette is 15, 2 of the 8 when
    // it is 7.
    slider->SetPageSize(maxPalette == 15 ? 4 : 2);
    right->Add(slider, 0, wxALL, 2);
    auto* fields = new wxFlexGridSizer(2, 2, 8);
    tile_ = addField(fields, this, "Tile:");
    tile_->SetId(1221);
    address_ = addField(fields, this, "Address:");
    address_->SetId(1042);
    right->Add(fields, 0, wxALL, 4);
    right->Add(makeColourColumn(this, 1132));
    top->Add(right);

    // The palette is stored before the redraw, since refresh() renders from the selection.
    slider->Bind(wxEVT_SLIDER, [this, slider](wxCommandEvent&) {
        paletteChosen(slider->GetValue());
        refresh();
    });
    // Refresh redraws, as in the map viewers.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); }, kRefreshId);
    // Saves picture_ as it was last rendered, without rendering it again.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("tiles", picture_); }, 1123);
    // The event's integer carries x in its low 16 bits and y above them: 2621452 is 40 * 65536 +
    // 12, so x is 12 and y is 40.
    Bind(EVT_PIXEL_PICKED, [this](wxCommandEvent& event) {
        zoom_->setBlock(bitmap_->lastBlock());
        tilePicked(event.GetInt() & 0xFFFF, event.GetInt() >> 16);
    });
    // The sheet stretches both ways while the buttons under it follow the bottom edge. This comes
    // after all the controls are built, because the anchors are found by id.
    finishDialog(top,
                 {{1166, kAnchorWiden | kAnchorHeighten},
                  {1129, kAnchorMoveY},
                  {1043, kAnchorMoveY},
                  {1044, kAnchorMoveY},
                  {1045, kAnchorMoveY},
                  {kRefreshId, kAnchorMoveY},
                  {kCloseId, kAnchorMoveY},
                  {1123, kAnchorMoveY}},
                 true);
    refresh();
}

TileView::TileView(wxWindow* parent)
    : TileViewBase(parent, "Tile Viewer", 532, kTileViewPlacement) {
    // The callbacks get the button's index. For the character base it counts steps of 0x4000, so
    // index 4 is 0x6000000 + 4 * 0x4000 = 0x6010000.
    build({makeChoiceGroup(this, "Colors", 1168, {"16", "256"},
                           [this](int i) {
                               selection_.colors256 = i == 1;
                               refresh();
                           }),
           makeChoiceGroup(this, "Char Base", 1170,
                           {"0x6000000", "0x6004000", "0x6008000", "0x600C000", "0x6010000"},
                           [this](int i) {
                               selection_.charBase = i;
                               refresh();
                           })},
          15);
}

void TileView::refresh() {
    // When rendering returns false, nothing new is handed to the control.
    if (renderGbaTiles(selection_, picture_)) showPicture(bitmap_, picture_);
}

void TileView::paletteChosen(int palette) {
    selection_.palette = palette;
}

// Looks the tile up with the current selection_, the same one refresh() renders from, so the
// fields describe the sheet on show.
void TileView::tilePicked(int x, int y) {
    const GbaTileInfo info = gbaTileAt(selection_, x, y);
    setFieldText(tile_, info.tileText);
    setFieldText(address_, info.addressText);
}

GBTileView::GBTileView(wxWindow* parent)
    : TileViewBase(parent, "GB Tile Viewer", 546, kGbTileViewPlacement) {
    // Index 0 of the second group stands for 0x8000 and index 1 for 0x8800; the slider runs over 8
    // palettes.
    build({makeChoiceGroup(this, "VRAM Bank", 1245, {"0", "1"},
                           [this](int i) {
                               selection_.bank = i;
                               refresh();
                           }),
           makeChoiceGroup(this, "Char Base", 1170, {"0x8000", "0x8800"},
                           [this](int i) {
                               selection_.tileArea = i;
                               refresh();
                           })},
          7);
}

void GBTileView::refresh() {
    if (renderGbTiles(selection_, picture_)) showPicture(bitmap_, picture_);
}

void GBTileView::paletteChosen(int palette) {
    selection_.palette = palette;
}

// Works as in TileView, with the bank and tile area of this selection deciding the address shown.
void GBTileView::tilePicked(int x, int y) {
    const GbTileInfo info = gbTileAt(selection_, x, y);
    setFieldText(tile_, info.tileText);
    setFieldText(address_, info.addressText);
}
