#pragma once
// The GBA map viewer: one background layer laid out whole as video memory holds it (text,
// rotation or the bitmap of modes 3 to 5); a click shows the map entry under it.

#include "app/dialogs/ViewerControls.h"

class wxRadioButton;

class MapView : public VideoViewerDlg {
public:
    explicit MapView(wxWindow* parent);

protected:
    void refresh() override;

private:
    void showEntry(int x, int y);
    GbaMapSelection selection_;
    ViewerPicture picture_;
    BitmapControl* bitmap_ = nullptr;
    wxRadioButton* frames_[2] = {};
    wxRadioButton* backgrounds_[4] = {};
    wxStaticText *mode_, *mapBase_, *charBase_, *size_, *colors_, *priority_, *mosaic_, *overflow_,
        *position_, *address_, *tile_, *flip_, *palette_;
};
