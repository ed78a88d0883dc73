#pragma once
// Dialog 533 "Gameboy Mono Colors": edits a copy of the three mono palettes (eight colour
// buttons, the preset list, the palette choice, Reset). The rules are GbColorsEdit's; the
// caller applies the copy after OK.

#include <wx/dialog.h>

#include "app/gb_colors.h"

class wxButton;
class wxChoice;
class wxRadioButton;

class GbColors : public wxDialog {
public:
    GbColors(wxWindow* parent, GbColorsEdit& edit);

private:
    void showPalette();
    void onColour(wxCommandEvent& event);
    GbColorsEdit& edit_;
    wxButton* colours_[8] = {};
    wxRadioButton* palettes_[3] = {};
    wxChoice* presets_ = nullptr;
};
