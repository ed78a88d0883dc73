/*
 * Builds the report once, on construction, and uses it in two forms: the text box gets a copy
 * without carriage returns, while the string keeps them for the clipboard. Copying therefore gives
 * the text as built, whatever the box shows.
 */
#include "app/dialogs/BugReport.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/bug_report.h"
#include "app/dialogs/DialogTexts.h"
#include "app/shell_ports.h"
#include "services/shell_services.h"

namespace {

constexpr int kReportEdit = 1252, kCopyButton = 1253;

// The box shows the lines with the toolkit's own line ends.
wxString shownText(const std::string& report) {
    // Dropping each CR turns CR LF into LF: A, CR, LF, B goes from four bytes to three.
    std::string text;
    for (char c : report)
        if (c != '\r') text += c;
    return wxString::FromUTF8(text);
}

} // namespace

BugReport::BugReport(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Bug Report") {
    report = buildBugReport();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Bug report data:"), 0, wxLEFT | wxTOP, 10);
    edit_ = new wxTextCtrl(this, kReportEdit, shownText(report), wxDefaultPosition,
                           wxSize(520, 360), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    edit_->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    edit_->SetInsertionPoint(0);
    edit_->ShowPosition(0); // from the first line, not the caret's place at the end
    top->Add(edit_, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* copy = new wxButton(this, kCopyButton, "&Copy");
    // Copy is the default button; OK needs no handler here, since wxDialog itself closes on
    // wxID_OK.
    copy->SetDefault();
    buttons->Add(copy, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    applyDialogTexts(this, 555);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &BugReport::onCopy, this, kCopyButton);
}

void BugReport::onCopy(wxCommandEvent&) {
    wxClipboard* clipboard = wxTheClipboard;
    // Another program may be holding the clipboard; then nothing is copied and no message appears.
    if (!clipboard->Open()) return;
    clipboard->Clear();
    // The clipboard takes ownership of the data object, so it is not deleted here.
    const bool copied = clipboard->SetData(new wxTextDataObject(wxString::FromUTF8(report)));
    clipboard->Flush(); // the text stays on the clipboard after the program ends
    clipboard->Close();
    // Comes after Close, so the clipboard is already released when the message is shown.
    if (copied) showErrorBox(142, "Bug report has been copied to the Clipboard");
}
