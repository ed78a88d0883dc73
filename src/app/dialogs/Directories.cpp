/*
 * Builds one row for each entry of kDirectoryTable, with a label, a text box, a browse button and
 * a reset button. The boxes hold the pending values: browsing and resetting change only their
 * text, and onOk gathers them all and stores them in one call. Table row i, boxes_[i] and texts[i]
 * belong to the same setting, so their order must agree.
 */
#include "app/dialogs/Directories.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DialogTexts.h"
#include "app/language.h"

namespace {

// Finds the table row whose id in the given column matches, so one handler can serve all rows;
// column is &DirectoryRow::browse or &DirectoryRow::reset. An id found in no row gives -1, and the
// handlers then do nothing.
int rowOfControl(int id, int DirectoryRow::*column) {
    for (int i = 0; i < kDirectoryRows; i++)
        if (kDirectoryTable[i].*column == id) return i;
    return -1;
}

} // namespace

Directories::Directories(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Directories") {
    const DirectoryTexts texts = readDirectorySettings();
    auto* grid = new wxFlexGridSizer(4, wxSize(6, 4));
    grid->AddGrowableCol(1);
    for (int i = 0; i < kDirectoryRows; i++) {
        const DirectoryRow& row = kDirectoryTable[i];
        grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
        boxes_[i] = new wxTextCtrl(this, row.box, wxString::FromUTF8(texts[size_t(i)]),
                                   wxDefaultPosition, wxSize(320, -1));
        grid->Add(boxes_[i], 1, wxEXPAND);
        grid->Add(new wxButton(this, row.browse, "...", wxDefaultPosition, wxSize(36, -1)));
        grid->Add(new wxButton(this, row.reset, "Reset"));
        Bind(wxEVT_BUTTON, &Directories::onBrowse, this, row.browse);
        Bind(wxEVT_BUTTON, &Directories::onReset, this, row.reset);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // Longer translated labels can resize the dialog, so it is centred only after this.
    applyDialogTexts(this, 509);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &Directories::onOk, this, wxID_OK);
}

void Directories::onBrowse(wxCommandEvent& event) {
    const int i = rowOfControl(event.GetId(), &DirectoryRow::browse);
    if (i < 0) return;
    browseStartFolder_ = boxes_[i]->GetValue().utf8_string();
    const std::string title = loadResourceString(kDirectoryTable[i].titleString);
    // An empty box opens the browser at its own default place.
    wxDirDialog browser(this, wxString::FromUTF8(title), wxString::FromUTF8(browseStartFolder_),
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // Cancelling the browser leaves the box as it was.
    if (browser.ShowModal() != wxID_OK) return;
    const wxString path = browser.GetPath();
    if (!path.empty()) boxes_[i]->SetValue(path);
}

void Directories::onReset(wxCommandEvent& event) {
    const int i = rowOfControl(event.GetId(), &DirectoryRow::reset);
    // Empties the box; the text it had when the dialog opened is not brought back.
    if (i >= 0) boxes_[i]->SetValue("");
}

void Directories::onOk(wxCommandEvent&) {
    DirectoryTexts texts;
    for (int i = 0; i < kDirectoryRows; i++)
        texts[size_t(i)] = boxes_[i]->GetValue().utf8_string();
    storeDirectorySettings(texts);
    EndModal(wxID_OK);
}
