#include "app/dialogs/Throttle.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DialogTexts.h"
#include "app/speed_commands.h"

namespace {
constexpr int kValueBox = 1242;
}

Throttle::Throttle(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Throttle") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Enter desired throttle (1%...1000%):"), 0, wxALL,
               8);
    edit_ = new wxTextCtrl(this, kValueBox, "100");
    sizer->Add(edit_, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    applyDialogTexts(this, 543);
    Bind(wxEVT_BUTTON, &Throttle::onOk, this, wxID_OK);
    CentreOnParent();
    // The box has the focus with its text selected, so typing replaces the 100.
    edit_->SetFocus();
    edit_->SelectAll();
}

void Throttle::onOk(wxCommandEvent&) {
    long value = 0;
    // Text that is not a whole number is refused before the range is looked at.
    if (!edit_->GetValue().Trim().Trim(false).ToLong(&value)) {
        wxMessageBox("Please enter an integer.", "Throttle", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (!acceptThrottleValue(value)) return;
    value_ = int(value);
    EndModal(wxID_OK);
}

int Throttle::run() {
    return ShowModal() == wxID_OK ? value_ : 0;
}
