/*
 * Edits a RecordMovieForm and starts a recording from it. Clicks on a start or BIOS radio go
 * through rule functions that work on form_, and showChoices then copies the form back to the
 * radios. The text fields flow the other way: they are read into form_ only on OK. The BIOS and
 * movie file pickers are free functions because the Play Movie dialog calls them too.
 */
#include "app/dialogs/MovieCreate.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/FileDlg.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/preferences.h"
#include "app/shell_ports.h"
#include "services/system.h"

namespace {

// The handlers store a position in these tables, not the id, so the order must match the form's
// values: id 1403 is start 2, id 1261 is system 3.
constexpr int kStartIds[3] = {1401, 1402, 1403}; // snapshot, reset, power-on
constexpr int kSystemIds[4] = {1257, 1258, 1259, 1261};
constexpr int kBiosIds[4] = {1404, 1405, 1406, 1407};
constexpr int kAuthorId = 1399, kDescriptionId = 1400, kFileId = 1408, kBrowseId = 1254;

// Gives -1 for an id that is not in the table.
int indexOf(const int (&ids)[3], int id) {
    for (int i = 0; i < 3; i++)
        if (ids[i] == id) return i;
    return -1;
}

int indexOf(const int (&ids)[4], int id) {
    for (int i = 0; i < 4; i++)
        if (ids[i] == id) return i;
    return -1;
}

// wx separates the parts of a file filter with '|', while these resource strings use '_':
// "Movies_*.zuf" would become "Movies|*.zuf". Every underscore is replaced, so a filter's text
// cannot show one.
std::string filterText(int id) {
    std::string filter = loadResourceString(id);
    for (char& c : filter)
        if (c == '_') c = '|';
    return filter;
}

} // namespace

void chooseBiosFile(wxWindow* parent) {
    FileDlg dialog(parent, appCore.biosFileName.c_str(), filterText(103).c_str(), 0, "BIOS", {}, "",
                   loadResourceString(74).c_str(), false);
    // A cancel leaves the BIOS path as it was. A choice changes both the running value and the
    // stored preference, so the two stay equal.
    if (dialog.runFileDialog() != 1) return;
    appCore.biosFileName = dialog.getPathName();
    writeTextPreference("biosFile", appCore.biosFileName);
}

// Proposes a .zuf name built from the loaded ROM's file name, in the configured movie directory.
std::string chooseMovieFile(wxWindow* parent, bool saveDialog) {
    const std::string name = buildGameFilePath(appCore.loadedRomFileName, "moviesDir", ".zuf");
    const std::string folder = getConfiguredDirectory("moviesDir");
    FileDlg dialog(parent, name.c_str(), filterText(139).c_str(), 1, "ZUF", {".zuf"},
                   folder.c_str(), loadResourceString(141).c_str(), saveDialog, !saveDialog);
    if (dialog.runFileDialog() != 1) return {};
    return dialog.getPathName();
}

MovieCreate::MovieCreate(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Record Movie"), form_(initialRecordMovieForm()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* choices = new wxBoxSizer(wxHORIZONTAL);

    auto* startBox = new wxStaticBoxSizer(wxVERTICAL, this, "Record");
    // Power-on is drawn first although its index is the last.
    start_[RECORD_FROM_POWER_ON] =
        new wxRadioButton(startBox->GetStaticBox(), kStartIds[2], "From start (power-on)",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    // wxRB_GROUP opens a group that takes in the radios created after it. Power-on carries the
    // flag because it is created first; the next two join it by having none.
    start_[RECORD_FROM_SNAPSHOT] =
        new wxRadioButton(startBox->GetStaticBox(), kStartIds[0], "From now (snapshot)");
    start_[RECORD_FROM_RESET] =
        new wxRadioButton(startBox->GetStaticBox(), kStartIds[1], "From reset (SRAM)");
    for (int i : {2, 0, 1})
        startBox->Add(start_[i], 0, wxALL, 3);
    choices->Add(startBox, 1, wxALL | wxEXPAND, 5);

    auto* systemBox = new wxStaticBoxSizer(wxVERTICAL, this, "System");
    const char* systemNames[4] = {"Game Boy Advance", "Game Boy Color", "Super Game Boy",
                                  "Game Boy"};
    for (int i = 0; i < 4; i++) {
        system_[i] = new wxRadioButton(systemBox->GetStaticBox(), kSystemIds[i], systemNames[i],
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        systemBox->Add(system_[i], 0, wxALL, 3);
    }
    choices->Add(systemBox, 1, wxALL | wxEXPAND, 5);

    auto* biosBox = new wxStaticBoxSizer(wxVERTICAL, this, "BIOS");
    const char* biosNames[4] = {"No BIOS", "Emulator's BIOS", "GBA BIOS", "GBA BIOS with intro"};
    for (int i = 0; i < 4; i++) {
        bios_[i] = new wxRadioButton(biosBox->GetStaticBox(), kBiosIds[i], biosNames[i],
                                     wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        biosBox->Add(bios_[i], 0, wxALL, 3);
    }
    choices->Add(biosBox, 1, wxALL | wxEXPAND, 5);
    top->Add(choices, 0, wxEXPAND);

    auto* fields = new wxFlexGridSizer(3, 5, 5);
    fields->AddGrowableCol(1);
    author_ = new wxTextCtrl(this, kAuthorId, "", wxDefaultPosition, wxSize(360, -1));
    author_->SetMaxLength(64);
    description_ = new wxTextCtrl(this, kDescriptionId);
    description_->SetMaxLength(128);
    file_ = new wxTextCtrl(this, kFileId);
    // No limit: a longer path cut short would record into another file.
    fields->Add(new wxStaticText(this, wxID_ANY, "Author:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(author_, 1, wxEXPAND);
    // The grid has three columns and only the file row has a button, so an empty cell is needed
    // here to make the next label start a new row.
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(description_, 1, wxEXPAND);
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, "Movie file:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(file_, 1, wxEXPAND);
    fields->Add(new wxButton(this, kBrowseId, "&Browse..."));
    top->Add(fields, 0, wxALL | wxEXPAND, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);
    applyDialogTexts(this, 556);

    Bind(wxEVT_RADIOBUTTON, &MovieCreate::onStart, this, kStartIds[0], kStartIds[2]);
    // An id range is bound, and 1257 to 1261 also spans 1260, an id that no control in this dialog
    // uses.
    Bind(wxEVT_RADIOBUTTON, &MovieCreate::onSystem, this, kSystemIds[0], kSystemIds[3]);
    Bind(wxEVT_RADIOBUTTON, &MovieCreate::onBios, this, kBiosIds[0], kBiosIds[3]);
    Bind(wxEVT_BUTTON, &MovieCreate::onBrowse, this, kBrowseId);
    Bind(wxEVT_BUTTON, &MovieCreate::onOk, this, wxID_OK);

    showChoices();
    setPath(form_.path);
    author_->SetFocus();
    CentreOnParent();
}

// Makes the radios match form_, including which may be picked. Setting them from code sends no
// event, so the handlers can call this without being entered again.
void MovieCreate::showChoices() {
    for (int i = 0; i < 3; i++)
        start_[i]->SetValue(form_.start == i);
    for (int i = 0; i < 4; i++) {
        system_[i]->Enable(form_.systemEnabled[i]);
        system_[i]->SetValue(form_.system == i);
        bios_[i]->Enable(form_.biosEnabled[i]);
        bios_[i]->SetValue(form_.bios == i);
    }
}

void MovieCreate::setPath(const std::string& path) {
    // ChangeValue sends no text event, unlike SetValue.
    file_->ChangeValue(wxString::FromUTF8(path));
    // The end of a long path (the file name) is what the user wants to see.
    file_->SetInsertionPointEnd();
    file_->ShowPosition(file_->GetLastPosition());
}

// The click has already moved the radio, but the form decides: if chooseRecordStart keeps another
// start, showChoices puts the mark back. The callback lets the rules ask for a BIOS file from
// within this dialog.
void MovieCreate::onStart(wxCommandEvent& event) {
    chooseRecordStart(form_, indexOf(kStartIds, event.GetId()), [this] { chooseBiosFile(this); });
    showChoices();
}

// The system goes straight into the form, and the click has already moved the mark, so no redraw
// is needed.
void MovieCreate::onSystem(wxCommandEvent& event) {
    form_.system = indexOf(kSystemIds, event.GetId());
}

void MovieCreate::onBios(wxCommandEvent& event) {
    chooseRecordBios(form_, indexOf(kBiosIds, event.GetId()), [this] { chooseBiosFile(this); });
    showChoices();
}

// Only the text box changes. OK reads the path from there, so a typed and a browsed path are
// treated alike.
void MovieCreate::onBrowse(wxCommandEvent&) {
    const std::string path = chooseMovieFile(this, true);
    if (!path.empty()) setPath(path);
}

// The form is filled first because the overwrite question needs its path. If that is declined or
// recording does not start, the dialog stays open with its fields kept.
void MovieCreate::onOk(wxCommandEvent&) {
    form_.author = author_->GetValue().utf8_string();
    form_.description = description_->GetValue().utf8_string();
    form_.path = file_->GetValue().utf8_string();
    if (!confirmRecordingOver(form_.path, installedCommandHooks())) return;
    if (startRecordingFromForm(form_)) EndModal(wxID_OK);
}
