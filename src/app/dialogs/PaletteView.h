#pragma once
// The palette viewers: the background and sprite palettes of the GBA (PaletteView) or of
// the Game Boy Color (GBPaletteView) as grids of cells; a click shows the colour, and each
// half saves as a palette file.

#include "app/dialogs/ViewerControls.h"

class PaletteViewBase : public VideoViewerDlg {
protected:
    PaletteViewBase(wxWindow* parent, const char* title, int dialogId, bool gameBoy);
    void refresh() override;

private:
    void picked(PaletteGridPanel* from, int index);
    void savePalette(PaletteGridPanel* grid, const char* name);
    bool gameBoy_;
    PaletteGridPanel* background_ = nullptr;
    PaletteGridPanel* sprites_ = nullptr;
    wxStaticText* address_ = nullptr;
    wxStaticText* value_ = nullptr;
};

class PaletteView : public PaletteViewBase {
public:
    explicit PaletteView(wxWindow* parent);
};

class GBPaletteView : public PaletteViewBase {
public:
    explicit GBPaletteView(wxWindow* parent);
};
