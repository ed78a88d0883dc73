/*
 * Collects a description and a block of codes and, on OK, passes both with the kind to
 * addCheatCodes. The dialog judges no code itself, and its result tells the caller only which
 * button ended it, not whether a code was accepted.
 */
#include "app/dialogs/CheatEntry.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/cheat_dialogs.h"
#include "app/dialogs/CheatDialogKit.h"
#include "app/dialogs/DialogTexts.h"

namespace {

constexpr int kCodeId = 1073, kDescriptionId = 1074;
constexpr size_t kMaxCodeText = 1024;

} // namespace

CheatEntry::CheatEntry(wxWindow* parent, int kind)
    : wxDialog(cheatDialogParent(parent), wxID_ANY, toWx(cheatEntryTitle(kind))), kind_(kind) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    description_ = new wxTextCtrl(this, kDescriptionId, "", wxDefaultPosition, wxSize(320, -1));
    // The control enforces this limit during typing; the code box is cut in onOk instead.
    description_->SetMaxLength(32);
    top->Add(description_, 0, wxALL | wxEXPAND, 8);
    top->Add(new wxStaticText(this, wxID_ANY, "Codes:"), 0, wxLEFT | wxRIGHT, 8);
    codes_ = new wxTextCtrl(this, kCodeId, "", wxDefaultPosition, wxSize(320, 160),
                            wxTE_MULTILINE | wxTE_DONTWRAP);
    codes_->SetFont(cheatListFont());
    top->Add(codes_, 1, wxALL | wxEXPAND, 8);
    top->Add(makeCheatButtons(this, true), 0, wxALL | wxALIGN_RIGHT, 8);
    applyDialogTexts(this, 519);
    SetSizerAndFit(top);
    // Without this handler wxDialog would close on OK and the codes would be lost.
    Bind(wxEVT_BUTTON, &CheatEntry::onOk, this, kCheatOkId);
    Bind(wxEVT_BUTTON, &CheatEntry::onCancel, this, kCheatCancelId);
    SetEscapeId(kCheatCancelId);
    description_->SetFocus();
    CentreOnParent();
}

void CheatEntry::onOk(wxCommandEvent&) {
    // The toolkit limits only single-line boxes; the code box takes 1024 characters.
    const std::string codes = cutCheatText(codes_->GetValue().utf8_string(), kMaxCodeText);
    // Runs before EndModal, so the dialog is still up during the adding; it closes afterwards
    // whatever became of the codes.
    addCheatCodes(kind_, codes, description_->GetValue().utf8_string());
    EndModal(wxID_OK);
}

void CheatEntry::onCancel(wxCommandEvent&) {
    // Ends with 0 and not wxID_CANCEL, which is what callers of runCheatEntry are told to expect.
    EndModal(0);
}

int runCheatEntry(wxWindow* parent, int kind) {
    CheatEntry dialog(parent, kind);
    return dialog.ShowModal();
}
