/*
 * Runs a one-second countdown while the dialog is modal and turns each way out, a button, the
 * close box or zero, into an EndModal result.
 */
#include "app/dialogs/ModeConfirm.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/DialogTexts.h"
#include "app/video_commands.h"

ModeConfirm::ModeConfirm(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Confirm mode"), count_(kModeConfirmSeconds) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Do you want to keep the current mode?"), 0, wxALL,
               10);
    seconds_ = new wxStaticText(this, 1247, wxString::Format("%d", count_));
    sizer->Add(seconds_, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(sizer);
    applyDialogTexts(this, 549);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
    // Ends with 0 instead of wxID_CANCEL, so a cancel looks like a time-out to the caller.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
    timer_.Bind(wxEVT_TIMER, &ModeConfirm::onTick, this);
    timer_.Start(1000);
    CentreOnParent();
}

ModeConfirm::~ModeConfirm() {
    timer_.Stop();
}

void ModeConfirm::onTick(wxTimerEvent&) {
    // The timer already runs before ShowModal. A tick outside the modal loop must neither count
    // down nor call EndModal.
    if (!IsModal()) return;
    seconds_->SetLabel(wxString::Format("%d", modeConfirmTick(count_)));
    if (count_ == 0) EndModal(0);
}
