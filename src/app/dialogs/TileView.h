#pragma once
// The tile viewers: the tiles of one GBA character block (TileView) or of one Game Boy
// tile-data area (GBTileView) as a sheet, with a chosen palette; a click shows the tile.

#include "app/dialogs/ViewerControls.h"

class wxSlider;

// The layout both share: the sheet and its buttons on the left; the choices, the palette
// slider, the tile fields and the zoom on the right.
class TileViewBase : public VideoViewerDlg {
protected:
    TileViewBase(wxWindow* parent, const char* title, int dialogId, const char* placementName);
    // Builds the window round the choice groups, with a slider of 0..maxPalette.
    void build(std::initializer_list<wxWindow*> choices, int maxPalette);
    virtual void paletteChosen(int palette) = 0;
    virtual void tilePicked(int x, int y) = 0;
    ViewerPicture picture_;
    BitmapControl* bitmap_ = nullptr;
    wxStaticText* tile_ = nullptr;
    wxStaticText* address_ = nullptr;
};

class TileView : public TileViewBase {
public:
    explicit TileView(wxWindow* parent);

protected:
    void refresh() override;
    void paletteChosen(int palette) override;
    void tilePicked(int x, int y) override;

private:
    GbaTileSelection selection_;
};

class GBTileView : public TileViewBase {
public:
    explicit GBTileView(wxWindow* parent);

protected:
    void refresh() override;
    void paletteChosen(int palette) override;
    void tilePicked(int x, int y) override;

private:
    GbTileSelection selection_;
};
