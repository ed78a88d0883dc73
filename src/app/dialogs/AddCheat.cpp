/*
 * Collects the parts of a cheat in a form and hands them to the cheat rules. The constructor
 * prepares the form, lays the opener's size and format over it and locks the fields that the
 * opener has fixed. The radio buttons write to the form at once, while the texts are read when OK
 * is pressed.
 */
#include "app/dialogs/AddCheat.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/CheatDialogKit.h"
#include "app/dialogs/DialogTexts.h"

namespace {

constexpr int kValueId = 1041, kDescriptionId = 1074, kAddressId = 1042;
// The position in this table is the size value kept in the form: 0 for 8-bit, 1 for 16-bit, 2 for
// 32-bit. The format table works the same way, so the order must match the button names below.
constexpr int kSizeIds[3] = {1028, 1029, 1030};
// The format group has no button 1039.
constexpr int kFormatIds[3] = {1037, 1038, 1040};

} // namespace

AddCheat::AddCheat(wxWindow* parent, bool gb, u32 bankAddress, bool addressGiven, int size,
                   int format)
    : wxDialog(cheatDialogParent(parent), wxID_ANY, "Add cheat"), gb_(gb),
      bankAddress_(bankAddress),
      form_(gb ? initialAddGbCheatForm(bankAddress, addressGiven)
               : initialAddGbaCheatForm(addressGiven ? bankAddress : 0)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    address_ =
        new wxTextCtrl(this, kAddressId, toWx(form_.address), wxDefaultPosition, wxSize(200, -1));
    address_->SetMaxLength(16);
    value_ = new wxTextCtrl(this, kValueId, "", wxDefaultPosition, wxSize(200, -1));
    value_->SetMaxLength(16);
    description_ = new wxTextCtrl(this, kDescriptionId);
    description_->SetMaxLength(32);
    grid->Add(new wxStaticText(this, wxID_ANY, "Address:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(address_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(value_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(description_, 1, wxEXPAND);
    top->Add(grid, 0, wxALL | wxEXPAND, 8);

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Size");
    const char* sizeNames[3] = {"8-bit", "16-bit", "32-bit"};
    for (int i = 0; i < 3; i++) {
        // The first button opens the group with wxRB_GROUP and the next two join it, so one size
        // is chosen at a time.
        size_[i] = new wxRadioButton(sizeBox->GetStaticBox(), kSizeIds[i], sizeNames[i],
                                     wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        sizeBox->Add(size_[i], 0, wxALL, 3);
        Bind(wxEVT_RADIOBUTTON, &AddCheat::onSize, this, kSizeIds[i]);
    }
    auto* formatBox = new wxStaticBoxSizer(wxVERTICAL, this, "Format");
    const char* formatNames[3] = {"&Signed", "&Unsigned", "&Hexadecimal"};
    for (int i = 0; i < 3; i++) {
        format_[i] = new wxRadioButton(formatBox->GetStaticBox(), kFormatIds[i], formatNames[i],
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        formatBox->Add(format_[i], 0, wxALL, 3);
        Bind(wxEVT_RADIOBUTTON, &AddCheat::onFormat, this, kFormatIds[i]);
    }
    choices->Add(sizeBox, 1, wxALL | wxEXPAND, 5);
    choices->Add(formatBox, 1, wxALL | wxEXPAND, 5);
    top->Add(choices, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
    top->Add(makeCheatButtons(this, true), 0, wxALL | wxALIGN_RIGHT, 8);
    applyDialogTexts(this, 508);
    SetSizerAndFit(top);

    // The opener's choices are not stored: only the radios write the keys.
    if (size >= 0 && size <= 2) form_.size = size;
    // A value outside 0 to 2, such as the default -1, keeps what the form already holds.
    if (format >= 0 && format <= 2) form_.format = format;
    // SetValue sends no radio event, so showing the choice here does not run onSize or onFormat.
    size_[form_.size]->SetValue(true);
    format_[form_.format]->SetValue(true);
    // The Game Boy address always comes from the opener.
    if (gb_ || form_.addressGiven) address_->Disable();
    // A cheat from a search keeps the search's size and format.
    if (form_.addressGiven) {
        for (int i = 0; i < 3; i++) {
            size_[i]->Disable();
            format_[i]->Disable();
        }
    }
    Bind(wxEVT_BUTTON, &AddCheat::onOk, this, kCheatOkId);
    Bind(wxEVT_BUTTON, &AddCheat::onCancel, this, kCheatCancelId);
    // Escape acts as a press of Cancel and so ends in onCancel.
    SetEscapeId(kCheatCancelId);
    (form_.addressGiven || gb_ ? value_ : address_)->SetFocus();
    CentreOnParent();
}

void AddCheat::onSize(wxCommandEvent& event) {
    for (int i = 0; i < 3; i++)
        if (event.GetId() == kSizeIds[i]) chooseAddCheatSize(form_, gb_, i);
}

// The table is searched because the ids have a gap: 1040 gives format 2, though it lies three past
// the first id.
void AddCheat::onFormat(wxCommandEvent& event) {
    for (int i = 0; i < 3; i++)
        if (event.GetId() == kFormatIds[i]) chooseAddCheatFormat(form_, gb_, i);
}

// The address is read from its box only when the user could edit it; otherwise the form keeps the
// one the constructor gave it. After a failure the dialog stays open, and the next OK reads the
// texts again.
void AddCheat::onOk(wxCommandEvent&) {
    if (!gb_ && !form_.addressGiven) form_.address = address_->GetValue().utf8_string();
    form_.value = value_->GetValue().utf8_string();
    form_.description = description_->GetValue().utf8_string();
    const bool added = gb_ ? addGbCheatFromForm(form_, bankAddress_) : addGbaCheatFromForm(form_);
    if (added) EndModal(wxID_OK);
}

void AddCheat::onCancel(wxCommandEvent&) {
    // Anything but wxID_OK tells the opener that no cheat was added.
    EndModal(0);
}

// An address of 0 stands for none, which leaves the address box open for typing.
int showAddGbaCheat(wxWindow* parent, u32 address, int size, int format) {
    AddCheat dialog(parent, false, address, address != 0, size, format);
    return dialog.ShowModal();
}

// The address always counts as given here, so a bankAddress of 0 is taken as an address and not as
// a missing one.
int showAddGbCheat(wxWindow* parent, u32 bankAddress, int size, int format) {
    AddCheat dialog(parent, true, bankAddress, true, size, format);
    return dialog.ShowModal();
}
