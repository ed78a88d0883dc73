/*
 * Edits four global settings: textColor, textMethod, outlinedText and transparentText. The
 * constructor builds the controls and loads the settings into them; onMethod keeps the
 * transparency box in step with the display method while the dialog is open. The settings are
 * written only in onOk, so leaving the dialog another way changes nothing.
 */
#include "app/dialogs/TextOptions.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/dialogs/DialogTexts.h"
#include "services/shell_settings.h"

namespace {

// The radio buttons take consecutive ids from these bases: colours 1266 to 1273, methods 1276 to
// 1278. The id less its base is the index that is stored.
constexpr int kFirstColour = 1266, kOutlined = 1274, kTransparent = 1275, kFirstMethod = 1276;
constexpr int kWindowFonts = 2; // "On Screen": the window's fonts draw no transparency

const char* const kColourNames[8] = {"White", "Red",  "Yellow",  "Green",
                                     "Cyan",  "Blue", "Magenta", "Black"};
const char* const kMethodNames[3] = {"In Game", "On Game", "On Screen"};

// Gives the index of the checked button, or 0 when none is checked; `count` must not exceed the
// array's length.
int checkedIndex(wxRadioButton* const* buttons, int count) {
    for (int i = 0; i < count; i++)
        if (buttons[i]->GetValue()) return i;
    return 0;
}

} // namespace

TextOptions::TextOptions(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Text Options") {
    auto* colourBox = new wxStaticBoxSizer(wxVERTICAL, this, "Color");
    for (int i = 0; i < 8; i++) {
        // wxRB_GROUP on the first button starts a group that the following ones join, so one
        // colour is chosen at a time.
        colours_[i] =
            new wxRadioButton(colourBox->GetStaticBox(), kFirstColour + i, kColourNames[i],
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        colourBox->Add(colours_[i], 0, wxALL, 2);
    }
    auto* modeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Mode");
    outlined_ = new wxCheckBox(modeBox->GetStaticBox(), kOutlined, "Outlined");
    transparent_ = new wxCheckBox(modeBox->GetStaticBox(), kTransparent, "Transparent");
    modeBox->Add(outlined_, 0, wxALL, 2);
    modeBox->Add(transparent_, 0, wxALL, 2);
    auto* methodBox = new wxStaticBoxSizer(wxVERTICAL, this, "Display");
    for (int i = 0; i < 3; i++) {
        methods_[i] =
            new wxRadioButton(methodBox->GetStaticBox(), kFirstMethod + i, kMethodNames[i],
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        methodBox->Add(methods_[i], 0, wxALL, 2);
    }
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(modeBox, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(methodBox, 0, wxEXPAND);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(colourBox, 0, wxEXPAND | wxRIGHT, 8);
    groups->Add(right, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(groups, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    applyDialogTexts(this, 558);

    // A stored value outside the array falls back to the first choice; a textColor of 9, for
    // example, selects White.
    colours_[textColor >= 0 && textColor < 8 ? textColor : 0]->SetValue(true);
    const int method = textMethod >= 0 && textMethod < 3 ? textMethod : 0;
    methods_[method]->SetValue(true);
    outlined_->SetValue(outlinedText != 0);
    transparent_->SetValue(transparentText != 0);
    // SetValue sends no radio event, so onMethod has not run for the loaded method and the box's
    // state is set here.
    transparent_->Enable(method != kWindowFonts);
    CentreOnParent();
    // The range covers the three method buttons only; a click on a colour does not reach onMethod.
    Bind(wxEVT_RADIOBUTTON, &TextOptions::onMethod, this, kFirstMethod, kFirstMethod + 2);
    Bind(wxEVT_BUTTON, &TextOptions::onOk, this, wxID_OK);
}

void TextOptions::onMethod(wxCommandEvent& event) {
    const bool windowFonts = event.GetId() == kFirstMethod + kWindowFonts;
    // The tick is cleared as well as disabled, so OK then stores 0. Going back to another method
    // enables the box but does not bring the tick back.
    if (windowFonts) transparent_->SetValue(false);
    transparent_->Enable(!windowFonts);
}

void TextOptions::onOk(wxCommandEvent&) {
    transparentText = transparent_->GetValue() ? 1 : 0;
    outlinedText = outlined_->GetValue() ? 1 : 0;
    textMethod = checkedIndex(methods_, 3);
    textColor = checkedIndex(colours_, 8);
    EndModal(wxID_OK);
}
