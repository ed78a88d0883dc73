/*
 * Collects the three texts of a snapshot and passes them with the file name to
 * exportSharkSnapshotFile. The constructor prefills the title and description and leaves the notes
 * empty. onOk checks the lengths before it exports and closes, so a rejected text can be corrected
 * and confirmed again.
 */
#include "app/dialogs/ExportGSASnapshot.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DialogTexts.h"
#include "app/error_box.h"
#include "app/game_data_commands.h"

ExportGSASnapshot::ExportGSASnapshot(const std::string& fileName, const std::string& title,
                                     wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Gameshark Snapshot"), fileName_(fileName) {
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    // Rows count from 0, so 2 is the notes row: it alone takes the extra height when the dialog
    // grows.
    grid->AddGrowableRow(2);
    // Adds a label and its edit as one grid row and hands the edit back, so each member is set
    // where its row is built. The calls must keep their order for the notes to land in row 2.
    const auto row = [&](const char* label, wxTextCtrl* edit) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_TOP | wxTOP, 4);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    title_ = row("Title:", new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(title)));
    description_ =
        row("Description:",
            new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(defaultSharkSnapshotDescription())));
    notes_ = row("Notes:", new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(360, 120),
                                          wxTE_MULTILINE));
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    applyDialogTexts(this, 538);
    Bind(wxEVT_BUTTON, &ExportGSASnapshot::onOk, this, wxID_OK);
    CentreOnParent();
    title_->SetFocus();
}

void ExportGSASnapshot::onOk(wxCommandEvent&) {
    const std::string title = title_->GetValue().utf8_string();
    const std::string description = description_->GetValue().utf8_string();
    const std::string notes = notes_->GetValue().utf8_string();
    // A text too long for the snapshot keeps the dialog open and writes nothing.
    const int overlong = overlongSharkSnapshotText(title, description, notes);
    // Zero or more is the index of the text that is too long: 1 stands for the description, and
    // the message then gives that text's limit. A negative value means that all three fit.
    if (overlong >= 0) {
        wxMessageDialog box(this,
                            wxString::FromUTF8(formatTextF("Enter no more than %d characters.",
                                                           sharkSnapshotTextLimit(overlong))),
                            GetTitle(), wxOK | wxICON_EXCLAMATION);
        box.ShowModal();
        // Must keep the argument order of overlongSharkSnapshotText, because its result indexes
        // this array.
        wxTextCtrl* edits[3] = {title_, description_, notes_};
        edits[overlong]->SetFocus();
        edits[overlong]->SelectAll();
        return;
    }
    exportSharkSnapshotFile(fileName_, title, description, notes);
    EndModal(wxID_OK);
}
