#pragma once
// The tile viewers: the tiles of one GBA character block (TileView) or of one Game Boy
// tile-data area (GBTileView) as a sheet, with a chosen palette; a click shows the tile.

#include "app/dialogs/ViewerControls.h"

class wxSlider;

class TileView : public VideoViewerDlg {
public:
    explicit TileView(wxWindow* parent);

protected:
    void refresh() override;

private:
    GbaTileSelection selection_;
    ViewerPicture picture_;
    BitmapPanel* bitmap_ = nullptr;
    wxStaticText *tile_, *address_;
};

class GBTileView : public VideoViewerDlg {
public:
    explicit GBTileView(wxWindow* parent);

protected:
    void refresh() override;

private:
    GbTileSelection selection_;
    ViewerPicture picture_;
    BitmapPanel* bitmap_ = nullptr;
    wxStaticText *tile_, *address_;
};
