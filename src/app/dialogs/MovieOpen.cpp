/*
 * Shows what a movie file contains and starts its playback. Every change of the path ends in
 * refresh, which resolves the typed name, possibly through an archive, reads the header into info_
 * and fills the controls, or blanks them when the header is not valid. physicalPath_ and
 * logicalName_ keep the result of the last successful open for onOk. The read-only choice lives in
 * the global nextMovieReadOnly and the border choice in appCore, so both change as soon as their
 * boxes do, not on OK.
 */
#include "app/dialogs/MovieOpen.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/MovieCreate.h"
#include "app/game_files.h"
#include "app/movie_commands.h"

namespace {

constexpr int kStartIds[3] = {1401, 1402, 1403};
constexpr int kSystemIds[4] = {1257, 1258, 1259, 1261};
constexpr int kBiosIds[4] = {1404, 1405, 1406, 1407};
constexpr int kAuthorId = 1399, kDescriptionId = 1400, kFileId = 1408, kPauseFrameId = 1262;
constexpr int kReadOnlyId = 1398, kPauseId = 1263, kHideBorderId = 1265;
constexpr int kBrowseId = 1254, kRefreshId = 1409;
constexpr int kDateId = 1410, kLengthId = 1411, kFramesId = 1412, kRerecordId = 1413;
constexpr int kMovieRomId = 1416, kYourRomId = 1417;

// Converts explicitly from UTF-8; wxString's plain conversion follows the current locale and could
// garble names outside ASCII.
wxString text(const std::string& s) {
    return wxString::FromUTF8(s);
}

} // namespace

MovieOpen::MovieOpen(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Play Movie") {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    file_ = new wxTextCtrl(this, kFileId, "", wxDefaultPosition, wxSize(380, -1));
    // No limit: a longer path cut short would name another file.
    pathRow->Add(new wxStaticText(this, wxID_ANY, "Movie file:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    pathRow->Add(file_, 1, wxEXPAND | wxRIGHT, 5);
    pathRow->Add(new wxButton(this, kBrowseId, "&Browse..."), 0, wxRIGHT, 5);
    pathRow->Add(new wxButton(this, kRefreshId, "&Refresh"));
    top->Add(pathRow, 0, wxALL | wxEXPAND, 5);

    auto* info = new wxFlexGridSizer(2, 3, 8);
    info->AddGrowableCol(1);
    // Each row holds the address of a member pointer, so the loop below can create the label and
    // store it in date_, length_, frames_ or rerecords_.
    const struct {
        const char* label;
        int id;
        wxStaticText** target;
    } values[] = {{"Recorded:", kDateId, &date_},
                  {"Length:", kLengthId, &length_},
                  {"Frames:", kFramesId, &frames_},
                  {"Re-records:", kRerecordId, &rerecords_}};
    for (const auto& v : values) {
        info->Add(new wxStaticText(this, wxID_ANY, v.label));
        *v.target = new wxStaticText(this, v.id, " ");
        info->Add(*v.target, 1, wxEXPAND);
    }
    // The author is read-only for the life of the dialog, while the description becomes editable
    // when Open Read-Only is cleared.
    author_ = new wxTextCtrl(this, kAuthorId, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    author_->SetMaxLength(64);
    description_ = new wxTextCtrl(this, kDescriptionId);
    description_->SetMaxLength(128);
    info->Add(new wxStaticText(this, wxID_ANY, "Author:"), 0, wxALIGN_CENTER_VERTICAL);
    info->Add(author_, 1, wxEXPAND);
    info->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxALIGN_CENTER_VERTICAL);
    info->Add(description_, 1, wxEXPAND);
    top->Add(info, 0, wxALL | wxEXPAND, 5);

    // The radios only show what the movie was made with.
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    auto* startBox = new wxStaticBoxSizer(wxVERTICAL, this, "Record options");
    const char* startNames[3] = {"From snapshot", "From reset/SRAM", "From power-on"};
    for (int i = 0; i < 3; i++) {
        start_[i] = new wxRadioButton(startBox->GetStaticBox(), kStartIds[i], startNames[i],
                                      wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        startBox->Add(start_[i], 0, wxALL, 3);
    }
    auto* systemBox = new wxStaticBoxSizer(wxVERTICAL, this, "Game system");
    const char* systemNames[4] = {"Game Boy Advance", "Game Boy Color", "Super Game Boy",
                                  "Game Boy"};
    for (int i = 0; i < 4; i++) {
        system_[i] = new wxRadioButton(systemBox->GetStaticBox(), kSystemIds[i], systemNames[i],
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        systemBox->Add(system_[i], 0, wxALL, 3);
    }
    auto* biosBox = new wxStaticBoxSizer(wxVERTICAL, this, "BIOS");
    const char* biosNames[4] = {"No BIOS", "Emulator's BIOS", "GBA BIOS", "GBA BIOS with intro"};
    for (int i = 0; i < 4; i++) {
        bios_[i] = new wxRadioButton(biosBox->GetStaticBox(), kBiosIds[i], biosNames[i],
                                     wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        biosBox->Add(bios_[i], 0, wxALL, 3);
    }
    for (auto* box : {startBox, systemBox, biosBox})
        options->Add(box, 1, wxALL | wxEXPAND, 5);
    for (auto* r : start_)
        r->Disable();
    for (int i = 0; i < 4; i++) {
        system_[i]->Disable();
        bios_[i]->Disable();
    }
    top->Add(options, 0, wxEXPAND);

    movieRom_ = new wxStaticText(this, kMovieRomId, "");
    yourRom_ = new wxStaticText(this, kYourRomId, "");
    top->Add(movieRom_, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    top->Add(yourRom_, 0, wxALL, 5);

    auto* playRow = new wxBoxSizer(wxHORIZONTAL);
    readOnly_ = new wxCheckBox(this, kReadOnlyId, "Open Read-Only");
    pause_ = new wxCheckBox(this, kPauseId, "Pause at frame:");
    pauseFrame_ = new wxTextCtrl(this, kPauseFrameId, "", wxDefaultPosition, wxSize(90, -1));
    pauseFrame_->SetMaxLength(8);
    hideBorder_ = new wxCheckBox(this, kHideBorderId, "Hide SGB Border");
    playRow->Add(readOnly_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    playRow->Add(pause_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    playRow->Add(pauseFrame_, 0, wxRIGHT, 12);
    playRow->Add(hideBorder_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(playRow, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);
    applyDialogTexts(this, 557);

    Bind(wxEVT_TEXT, &MovieOpen::onPathChanged, this, kFileId);
    Bind(wxEVT_BUTTON, &MovieOpen::onRefresh, this, kRefreshId);
    Bind(wxEVT_BUTTON, &MovieOpen::onBrowse, this, kBrowseId);
    Bind(wxEVT_BUTTON, &MovieOpen::onOk, this, wxID_OK);
    Bind(wxEVT_CHECKBOX, &MovieOpen::onReadOnly, this, kReadOnlyId);
    Bind(wxEVT_CHECKBOX, &MovieOpen::onPause, this, kPauseId);
    Bind(wxEVT_CHECKBOX, &MovieOpen::onHideBorder, this, kHideBorderId);

    // The border box stays hidden until refresh finds a movie it applies to, and Pause stays
    // disabled until a valid header has been read.
    hideBorder_->Hide();
    hideBorder_->SetValue(appCore.hideBorderRequest);
    pauseFrame_->Disable();
    pause_->Disable();
    // Each opening starts read-only, so a movie is never changed by a stray key.
    nextMovieReadOnly = true;
    readOnly_->SetValue(true);
    description_->SetEditable(false);
    // setPath sends no text event, so the first reading of the file has to be asked for
    // explicitly.
    setPath(buildGameFilePath(appCore.loadedRomFileName, "moviesDir", ".zuf"));
    refresh();
    Layout();
    CentreOnParent();
}

void MovieOpen::setPath(const std::string& path) {
    file_->ChangeValue(text(path));
    file_->SetInsertionPointEnd();
    file_->ShowPosition(file_->GetLastPosition());
}

// Puts the dialog into its state without a movie. Clearing infoValid_ matters beyond the display:
// it keeps onPause from describing what is left in info_.
void MovieOpen::blank() {
    infoValid_ = false;
    for (wxStaticText* t : {date_, length_, frames_, rerecords_, movieRom_, yourRom_})
        t->SetLabel(" ");
    author_->ChangeValue(" ");
    description_->ChangeValue(" ");
    pauseFrame_->ChangeValue("");
    pauseFrame_->Disable();
    pause_->SetValue(false);
    pause_->Disable();
}

void MovieOpen::refresh() {
    // The dialog's own text changes would come back here.
    if (refreshDepth_ > 0) return;
    // Each way out of this method must lower the depth again. A missed one would leave it above
    // zero, and every later refresh would return at once.
    refreshDepth_++;
    archiveOpenFailed_ = false;
    const std::string typed = file_->GetValue().utf8_string();
    std::string logical, physical;
    if (!openArchivedFile(typed, logical, physical, "mov", movieArchiveIgnoreList())) {
        archiveOpenFailed_ = true;
        refreshDepth_--;
        return;
    }
    // The name can come back changed, for instance when an archive was typed and a movie inside it
    // was found. The box then takes the new name, and the selection is put back so that typing can
    // go on.
    if (logical != typed) {
        long from = 0, to = 0;
        file_->GetSelection(&from, &to);
        file_->ChangeValue(text(logical));
        file_->SetSelection(from, to);
        file_->ShowPosition(file_->GetLastPosition());
    }
    // The physical path is the file that is really read; the logical name is the one shown to the
    // user. Playback needs both.
    physicalPath_ = physical;
    logicalName_ = logical;
    deleteTempFilesOfTag("mov", physical);

    // The archive step succeeded here, so archiveOpenFailed_ stays false: a file with a bad header
    // blanks the fields but does not make onBrowse ask again.
    if (readMovieFileInfo(physical.c_str(), &info_) != kMovieHeaderOk) {
        blank();
        refreshDepth_--;
        return;
    }
    infoValid_ = true;
    const PlayMovieView v = describeMovieFile(info_);
    // This only ever turns read-only on. A movie that can be written leaves the user's choice
    // alone.
    if (v.noWriteAccess) {
        readOnly_->SetValue(true);
        nextMovieReadOnly = true;
        description_->SetEditable(false);
    }
    author_->ChangeValue(text(v.author));
    description_->ChangeValue(text(v.description));
    for (int i = 0; i < 3; i++)
        start_[i]->SetValue(v.start == i);
    for (int i = 0; i < 4; i++) {
        system_[i]->SetValue(v.system == i);
        bios_[i]->SetValue(v.bios == i);
    }
    hideBorder_->Show(v.showHideSgbBorder);
    date_->SetLabel(text(v.date));
    length_->SetLabel(text(v.length));
    frames_->SetLabel(text(v.frames));
    rerecords_->SetLabel(text(v.rerecords));
    movieRom_->SetLabel(text(v.movieRomLine));
    yourRom_->SetLabel(text(v.yourRomLine));
    // The default colour is set explicitly because the movie shown before may have left the line
    // red.
    yourRom_->SetForegroundColour(v.romMismatch ? *wxRED
                                                : wxStaticText::GetClassDefaultAttributes().colFg);
    yourRom_->Refresh();
    pause_->Enable();
    // A ticked Pause carries over to the next movie, so its frame number is replaced with the new
    // movie's frame count.
    if (pause_->GetValue()) pauseFrame_->ChangeValue(text(v.frames));
    // New label texts and the border box appearing or vanishing change the sizes, so the sizers
    // have to run again.
    Layout();
    refreshDepth_--;
}

void MovieOpen::onPathChanged(wxCommandEvent&) {
    refresh();
}

void MovieOpen::onRefresh(wxCommandEvent&) {
    refresh();
}

// The refresh comes last so that the file can overrule the click: clearing the box for a movie
// without write access sets the flag to false, and refresh sets box and flag back to true. It also
// reloads the description from the file, dropping edits made before the click.
void MovieOpen::onReadOnly(wxCommandEvent&) {
    nextMovieReadOnly = readOnly_->GetValue();
    description_->SetEditable(!nextMovieReadOnly);
    refresh();
}

// Ticking proposes the movie's frame count as the place to pause; clearing the box empties and
// locks the field.
void MovieOpen::onPause(wxCommandEvent&) {
    if (pause_->GetValue()) {
        pauseFrame_->ChangeValue(infoValid_ ? text(describeMovieFile(info_).frames) : "");
        pauseFrame_->Enable();
    } else {
        pauseFrame_->ChangeValue("");
        pauseFrame_->Disable();
    }
}

// Written at once, so the choice remains even when the dialog is then cancelled.
void MovieOpen::onHideBorder(wxCommandEvent&) {
    appCore.hideBorderRequest = hideBorder_->GetValue();
}

void MovieOpen::onBrowse(wxCommandEvent&) {
    // A file that yields no movie (an archive without one, a cancelled choice) asks again.
    bool chosen = false;
    // SetValue sends its text event before it returns, so refresh has run and archiveOpenFailed_
    // is up to date when the loop tests it. The flag is cleared at the top because a cancel leaves
    // the loop without a refresh.
    do {
        archiveOpenFailed_ = false;
        const std::string path = chooseMovieFile(this, false);
        if (path.empty()) break;
        chosen = true;
        file_->SetValue(text(path)); // its change refreshes
    } while (archiveOpenFailed_);
    if (chosen) {
        file_->SetInsertionPointEnd();
        file_->ShowPosition(file_->GetLastPosition());
    }
}

// Collects the controls as they stand and leaves the checks to startPlaybackFromForm; the pause
// frame goes along as text. If playback does not start, the dialog stays open.
void MovieOpen::onOk(wxCommandEvent&) {
    PlayMovieForm form;
    form.physicalPath = physicalPath_;
    // logicalName_ is empty until a first open has succeeded; the typed text then stands in for
    // it.
    form.logicalName = logicalName_.empty() ? file_->GetValue().utf8_string() : logicalName_;
    form.readOnly = readOnly_->GetValue();
    form.author = author_->GetValue().utf8_string();
    form.description = description_->GetValue().utf8_string();
    form.pauseAtFrame = pause_->GetValue();
    form.pauseFrameText = pauseFrame_->GetValue().utf8_string();
    if (startPlaybackFromForm(form, [this] { chooseBiosFile(this); })) EndModal(wxID_OK);
}
