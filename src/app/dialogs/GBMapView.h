#pragma once
// The Game Boy map viewer: a whole 32 by 32 tile map from either map area and either
// tile-data area; a click shows the map entry.

#include "app/dialogs/ViewerControls.h"

class GBMapView : public VideoViewerDlg {
public:
    explicit GBMapView(wxWindow* parent);

protected:
    void refresh() override;

private:
    void showEntry(int x, int y);
    GbMapSelection selection_;
    ViewerPicture picture_;
    BitmapControl* bitmap_ = nullptr;
    wxStaticText *position_, *address_, *tile_, *flip_, *palette_, *priority_;
};
