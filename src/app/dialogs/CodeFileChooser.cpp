/*
 * Asks which game of a code file to import and turns the answer into a list index.
 * chooseCodeFileGame reads the names, reports an unreadable or empty file itself, and otherwise
 * runs the dialog modally; installCodeFileChooser hooks it into the import through
 * codeFileGameChooser.
 */
#include "app/dialogs/CodeFileChooser.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "app/cheat_dialogs.h"
#include "app/dialogs/CheatDialogKit.h"
#include "app/dialogs/DialogTexts.h"
#include "app/game_files.h"
#include "services/shell_services.h"

namespace {

constexpr int kListId = 1099;

} // namespace

CodeFileChooser::CodeFileChooser(wxWindow* parent, const std::vector<std::string>& names)
    : wxDialog(cheatDialogParent(parent), wxID_ANY, "Select codes to import") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    list_ = new wxListBox(this, kListId, wxDefaultPosition, wxSize(300, 200), 0, nullptr,
                          wxLB_SINGLE | wxLB_HSCROLL);
    // Rows are appended unsorted, so a row's index is also the game's position in names; a sorted
    // list box would break that link.
    for (const std::string& name : names)
        list_->Append(toWx(name));
    top->Add(list_, 1, wxALL | wxEXPAND, 8);
    top->Add(makeCheatButtons(this, true), 0, wxALL | wxALIGN_RIGHT, 8);
    applyDialogTexts(this, 523);
    SetSizerAndFit(top);
    // The OK button is made by makeCheatButtons, so this lookup must follow it. It stays disabled
    // until a row is selected.
    ok_ = static_cast<wxButton*>(FindWindow(kCheatOkId));
    ok_->Disable();
    Bind(wxEVT_LISTBOX, &CodeFileChooser::onSelect, this, kListId);
    Bind(wxEVT_LISTBOX_DCLICK, &CodeFileChooser::onOk, this, kListId);
    Bind(wxEVT_BUTTON, &CodeFileChooser::onOk, this, kCheatOkId);
    Bind(wxEVT_BUTTON, &CodeFileChooser::onCancel, this, kCheatCancelId);
    SetEscapeId(kCheatCancelId);
    CentreOnParent();
}

int CodeFileChooser::choose() {
    ShowModal();
    return result_;
}

void CodeFileChooser::onSelect(wxCommandEvent&) {
    ok_->Enable(list_->GetSelection() != wxNOT_FOUND);
}

void CodeFileChooser::onOk(wxCommandEvent&) {
    const int at = list_->GetSelection();
    // A double click also lands here, past the disabled OK button, so the selection is checked
    // again. Choosing the second row gives 1.
    if (at == wxNOT_FOUND) return;
    result_ = at;
    EndModal(wxID_OK);
}

void CodeFileChooser::onCancel(wxCommandEvent&) {
    result_ = -1;
    EndModal(wxID_CANCEL);
}

// The count passed in is ignored: the names read from the file decide.
int chooseCodeFileGame(const std::string& path, int) {
    std::vector<std::string> names;
    if (!readCodeFileGames(path, names)) {
        showErrorBox(37, "Unsupported code file %s", path.c_str());
        return -2;
    }
    if (names.empty()) {
        showErrorBox(0, "No game found in code file %s", path.c_str());
        return -2;
    }
    CodeFileChooser dialog(nullptr, names);
    return dialog.choose();
}

void installCodeFileChooser() {
    codeFileGameChooser = chooseCodeFileGame;
}
