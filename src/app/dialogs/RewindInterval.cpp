/*
 * Asks for a rewind interval and a slot count in two text boxes and hands back one packed number.
 * The constructor fills the boxes from its arguments. OK goes to onOk, which leaves parsing and
 * range checks to checkRewindSettings and closes the dialog only when that reports no error; run()
 * then returns the stored result.
 */
#include "app/dialogs/RewindInterval.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DialogTexts.h"
#include "app/snapshots.h"
#include "services/shell_services.h"

RewindInterval::RewindInterval(wxWindow* parent, float intervalSeconds, int slots)
    : wxDialog(parent, wxID_ANY, "Rewind Settings") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto line = [&](const char* text) {
        column->Add(new wxStaticText(this, wxID_ANY, text), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    };
    line("Enter the rewind interval (0.2 ... 600) in seconds:");
    intervalBox_ =
        new wxTextCtrl(this, 1248, wxString::FromUTF8(formatRewindInterval(intervalSeconds)));
    // Five characters leave room for "600.0", the upper limit with one decimal.
    intervalBox_->SetMaxLength(5);
    column->Add(intervalBox_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    line("Or enter 0 to disable rewind.");
    line("Enter number of rewind slots (1...256)");
    slotsBox_ = new wxTextCtrl(this, 1249, wxString::Format("%d", slots));
    // Three digits hold 256 but also let 999 through, so the range still has to be checked on OK.
    slotsBox_->SetMaxLength(3);
    column->Add(slotsBox_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* note = new wxStaticText(this, wxID_ANY,
                                  "If enabled, File->Rewind will rewind the state by <interval> "
                                  "seconds, as many as <slots> intervals back.");
    note->Wrap(320);
    column->Add(note, 0, wxALL, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    applyDialogTexts(this, 550);
    // This handler runs ahead of wxDialog's own OK handling and does not skip the event, so a
    // refused entry keeps the dialog open.
    Bind(wxEVT_BUTTON, &RewindInterval::onOk, this, wxID_OK);
    CentreOnParent();
}

int RewindInterval::run() {
    result_ = -1;
    return ShowModal() == wxID_OK ? result_ : -1;
}

void RewindInterval::onOk(wxCommandEvent&) {
    const RewindSettingsCheck check = checkRewindSettings(intervalBox_->GetValue().utf8_string(),
                                                          slotsBox_->GetValue().utf8_string());
    // Both error cases return before EndModal, so the typed texts stay in the boxes for
    // correcting.
    switch (check.error) {
    case RewindSettingsError::Interval:
        showErrorBox(145, "Invalid rewind interval value. Please enter a number between 0 and "
                          "600 seconds");
        return;
    case RewindSettingsError::Slots:
        showErrorBox(0, "Invalid number of rewind slots. Please enter a number between 1 and "
                        "256, or 0 to disable rewind.");
        return;
    case RewindSettingsError::None: break;
    }
    result_ = check.result;
    EndModal(wxID_OK);
}
