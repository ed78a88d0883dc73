/*
 * Lets the user edit appCore.fsMaxScale as text. The box opens with the present value, and OK
 * passes the typed text through parseMaxScale before storing it; Cancel leaves the setting alone.
 */
#include "app/dialogs/MaxScale.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/dialogs/DialogTexts.h"
#include "app/video_commands.h"

MaxScale::MaxScale(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Fullscreen scale") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Enter the maxium fullscreen scale:"), 0, wxALL, 8);
    edit_ = new wxTextCtrl(this, 1041, wxString::Format("%d", appCore.fsMaxScale));
    sizer->Add(edit_, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Enter 0 to use maximum scale."), 0, wxALL, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    applyDialogTexts(this, 554);
    // Takes the place of the dialog's own OK handling, so it must end the modal loop itself.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            appCore.fsMaxScale = parseMaxScale(edit_->GetValue().utf8_string());
            EndModal(wxID_OK);
        },
        wxID_OK);
    CentreOnParent();
}
