#include "app/dialogs/GbColors.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/dialogs/DialogTexts.h"

namespace {

constexpr int kFirstColour = 1175, kFirstPalette = 1191, kReset = 1163, kPresetList = 1251;
const char* const kPaletteNames[3] = {"Default", "User 1", "User 2"};

wxColour toWx(u16 colour) {
    const uint32_t rgb = gbColourToRgb(colour);
    return wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace

GbColors::GbColors(wxWindow* parent, GbColorsEdit& edit)
    : wxDialog(parent, wxID_ANY, "Gameboy Mono Colors"), edit_(edit) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    const char* const groupNames[2] = {"Background", "Sprite"};
    for (int g = 0; g < 2; g++) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, groupNames[g]);
        for (int i = 0; i < 4; i++) {
            const int k = g * 4 + i;
            colours_[k] = new wxButton(box->GetStaticBox(), kFirstColour + k, "", wxDefaultPosition,
                                       wxSize(32, 24));
            box->Add(colours_[k], 0, wxALL, 2);
        }
        groups->Add(box, 0, wxALL, 4);
    }
    top->Add(groups, 0, wxALL, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    presets_ = new wxChoice(this, kPresetList);
    for (int i = 0; i < kGbColorPresets; i++)
        presets_->Append(gbColourPresets[i].name);
    row->Add(presets_, 1, wxALL, 4);
    for (int p = 0; p < 3; p++) {
        palettes_[p] = new wxRadioButton(this, kFirstPalette + p, kPaletteNames[p],
                                         wxDefaultPosition, wxDefaultSize, p == 0 ? wxRB_GROUP : 0);
        row->Add(palettes_[p], 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }
    top->Add(row, 0, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kReset, "Reset"), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    // The template's OK and Cancel ids lie beyond what the toolkit allows: the stock ids stand
    // in for them.
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);
    applyDialogTexts(this, 533);

    palettes_[edit_.selectedPalette]->SetValue(true);
    showPalette();
    CentreOnParent();

    Bind(wxEVT_BUTTON, &GbColors::onColour, this, kFirstColour, kFirstColour + 7);
    Bind(
        wxEVT_RADIOBUTTON,
        [this](wxCommandEvent& e) {
            edit_.selectPalette(e.GetId() - kFirstPalette);
            showPalette();
        },
        kFirstPalette, kFirstPalette + 2);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            edit_.applyPreset(presets_->GetSelection());
            showPalette();
        },
        kPresetList);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            edit_.reset();
            showPalette();
        },
        kReset);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); }, wxID_CANCEL);
}

void GbColors::showPalette() {
    const u16* shown = edit_.shown();
    for (int k = 0; k < 8; k++) {
        colours_[k]->SetBackgroundColour(toWx(shown[k]));
        colours_[k]->Refresh();
    }
}

void GbColors::onColour(wxCommandEvent& event) {
    const int k = event.GetId() - kFirstColour;
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(toWx(edit_.shown()[k]));
    wxColourDialog picker(this, &data);
    if (picker.ShowModal() != wxID_OK) return;
    const wxColour c = picker.GetColourData().GetColour();
    edit_.setColour(k, c.Red(), c.Green(), c.Blue());
    showPalette();
}
