#include "app/dialogs/TileView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The window's layout, shared by both machines: the sheet and its buttons on the left; the
// choices, the palette slider (0..maxPalette), the tile fields and the zoom on the right.
struct TileLayout {
    wxSizer* choices;
    wxSlider* palette;
    wxSizer* fields;
    wxButton *save, *close;
};

TileLayout buildTileLayout(VideoViewerDlg* dialog, BitmapPanel* bitmap, int maxPalette,
                           wxSizer* right, wxSizer*& top) {
    top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(bitmap, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    TileLayout layout;
    layout.save = new wxButton(dialog, 1123, "Save...");
    layout.close = new wxButton(dialog, 1128, "Close");
    buttons->Add(layout.save, 0, wxALL, 2);
    buttons->Add(layout.close, 0, wxALL, 2);
    left->Add(buttons);
    top->Add(left, 1, wxEXPAND);
    layout.choices = new wxBoxSizer(wxHORIZONTAL);
    right->Add(layout.choices);
    right->Add(new wxStaticText(dialog, wxID_ANY, "Palette:"), 0, wxLEFT | wxTOP, 4);
    layout.palette = new wxSlider(dialog, 1165, 0, 0, maxPalette, wxDefaultPosition,
                                  wxSize(160, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    layout.palette->SetPageSize(maxPalette == 15 ? 4 : 2);
    right->Add(layout.palette, 0, wxALL, 2);
    layout.fields = new wxFlexGridSizer(2, 2, 8);
    right->Add(layout.fields, 0, wxALL, 4);
    top->Add(right);
    return layout;
}

} // namespace

TileView::TileView(wxWindow* parent) : VideoViewerDlg(parent, "Tile Viewer", 532, true) {
    picture_.resize(256, 256);
    bitmap_ = new BitmapPanel(this, &picture_, wxSize(256, 256));
    auto* right = new wxBoxSizer(wxVERTICAL);
    wxSizer* top = nullptr;
    const TileLayout layout = buildTileLayout(this, bitmap_, 15, right, top);
    layout.choices->Add(makeChoiceGroup(this, "Colors", 1168, {"16", "256"},
                                        [this](int i) {
                                            selection_.colors256 = i == 1;
                                            refresh();
                                        }),
                        0, wxALL, 2);
    layout.choices->Add(
        makeChoiceGroup(this, "Char Base", 1170,
                        {"0x6000000", "0x6004000", "0x6008000", "0x600C000", "0x6010000"},
                        [this](int i) {
                            selection_.charBase = i;
                            refresh();
                        }),
        0, wxALL, 2);
    tile_ = addField(layout.fields, this, "Tile:");
    address_ = addField(layout.fields, this, "Address:");
    right->Add(makeColourColumn(this));
    right->Add(makeStretch(this, bitmap_, "tileViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdate(this, "Automatic update"), 0, wxALL, 2);
    finishDialog(top);

    layout.palette->Bind(wxEVT_SLIDER, [this, slider = layout.palette](wxCommandEvent&) {
        selection_.palette = slider->GetValue();
        refresh();
    });
    layout.save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("tiles", picture_); });
    layout.close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closeWindow(); });
    bitmap_->onPixelPicked = [this](int x, int y, const u8* block) {
        zoom_->setBlock(block);
        const GbaTileInfo info = gbaTileAt(selection_, x, y);
        setFieldText(tile_, info.tileText);
        setFieldText(address_, info.addressText);
    };
    refresh();
}

void TileView::refresh() {
    if (renderGbaTiles(selection_, picture_)) bitmap_->refreshPicture();
}

GBTileView::GBTileView(wxWindow* parent) : VideoViewerDlg(parent, "GB Tile Viewer", 546, false) {
    picture_.resize(128, 128);
    bitmap_ = new BitmapPanel(this, &picture_, wxSize(256, 256));
    auto* right = new wxBoxSizer(wxVERTICAL);
    wxSizer* top = nullptr;
    const TileLayout layout = buildTileLayout(this, bitmap_, 7, right, top);
    layout.choices->Add(makeChoiceGroup(this, "VRAM Bank", 1245, {"0", "1"},
                                        [this](int i) {
                                            selection_.bank = i;
                                            refresh();
                                        }),
                        0, wxALL, 2);
    layout.choices->Add(makeChoiceGroup(this, "Char Base", 1170, {"0x8000", "0x8800"},
                                        [this](int i) {
                                            selection_.tileArea = i;
                                            refresh();
                                        }),
                        0, wxALL, 2);
    tile_ = addField(layout.fields, this, "Tile:");
    address_ = addField(layout.fields, this, "Address:");
    right->Add(makeColourColumn(this));
    right->Add(makeStretch(this, bitmap_, "tileViewStretch"), 0, wxALL, 2);
    right->Add(makeAutoUpdate(this, "Automatic update"), 0, wxALL, 2);
    finishDialog(top);

    layout.palette->Bind(wxEVT_SLIDER, [this, slider = layout.palette](wxCommandEvent&) {
        selection_.palette = slider->GetValue();
        refresh();
    });
    layout.save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("tiles", picture_); });
    layout.close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closeWindow(); });
    bitmap_->onPixelPicked = [this](int x, int y, const u8* block) {
        zoom_->setBlock(block);
        const GbTileInfo info = gbTileAt(selection_, x, y);
        setFieldText(tile_, info.tileText);
        setFieldText(address_, info.addressText);
    };
    refresh();
}

void GBTileView::refresh() {
    if (renderGbTiles(selection_, picture_)) bitmap_->refreshPicture();
}
