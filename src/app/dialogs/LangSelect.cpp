#include "app/dialogs/LangSelect.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/dialogs/DialogTexts.h"
#include "app/language.h"

namespace {

constexpr int kNameBox = 1097, kSystemText = 1098;
constexpr int kNameChars = 3;

} // namespace

LangSelect::LangSelect(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Language selection") {
    std::string system = systemLanguageAbbreviation(false);
    if (system.empty()) system = "???";
    auto* grid = new wxFlexGridSizer(2, wxSize(10, 6));
    grid->Add(new wxStaticText(this, wxID_ANY, "Current system language is:"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, kSystemText, wxString::FromUTF8(system)), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, "Enter language name (3 letter):"), 0,
              wxALIGN_CENTER_VERTICAL);
    name_ = new wxTextCtrl(this, kNameBox, wxString::FromUTF8(appCore.languageName));
    name_->SetMaxLength(kNameChars);
    grid->Add(name_, 0, wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    applyDialogTexts(this, 522);
    CentreOnParent();
    name_->SetFocus();
    Bind(wxEVT_BUTTON, &LangSelect::onOk, this, wxID_OK);
}

void LangSelect::onOk(wxCommandEvent&) {
    // A pasted name is cut to the box's length as well (in characters, not bytes).
    appCore.languageName = name_->GetValue().Left(kNameChars).utf8_string();
    EndModal(wxID_OK);
}
