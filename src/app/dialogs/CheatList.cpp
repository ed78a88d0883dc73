/*
 * Shows a cheat table as rows, passes adding, enabling and removing straight on, and then rebuilds
 * the rows from the table instead of patching them. Each row's item data holds the entry's table
 * index, and the actions work with that index, not with the row number. The gb_ flag picks the
 * table and the buttons; Enable/Dis. and Remove act on all selected rows of the GBA list but on a
 * single marked row of the Game Boy list. updating_ keeps a rebuild from being taken for user
 * clicks.
 */
#include "app/dialogs/CheatList.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/cheat_dialogs.h"
#include "app/dialogs/AddCheat.h"
#include "app/dialogs/CheatDialogKit.h"
#include "app/dialogs/CheatEntry.h"
#include "app/dialogs/DialogTexts.h"
#include "app/language.h"
#include "services/system.h"

namespace {

constexpr int kListId = 1023, kRemoveId = 1062, kRemoveAllId = 1063, kToggleId = 1064;
constexpr int kRestoreId = 1065;
constexpr int kCodeId = 1106, kCheatId = 1440, kGameSharkId = 1445, kCodeBreakerId = 1107;
constexpr int kGameGenieId = 1104, kGbGameSharkId = 1441;

} // namespace

CheatList::CheatList(wxWindow* parent, bool gb)
    : wxDialog(cheatDialogParent(parent), wxID_ANY, gb ? "Gameboy Cheat List" : "Cheat list",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      gb_(gb) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    list_ =
        new wxListCtrl(this, kListId, wxDefaultPosition, wxSize(gb ? 420 : 420, 260), wxLC_REPORT);
    list_->SetFont(cheatListFont());
    // Has to be on before refill calls CheckItem, which works only with check boxes enabled.
    list_->EnableCheckBoxes(true);
    list_->AppendColumn(toWx(loadResourceString(97)), wxLIST_FORMAT_LEFT, gb ? 120 : 170);
    list_->AppendColumn(toWx(loadResourceString(98)), wxLIST_FORMAT_LEFT, gb ? 200 : 150);
    list_->AppendColumn(toWx(loadResourceString(99)), wxLIST_FORMAT_LEFT, 80);
    body->Add(list_, 1, wxALL | wxEXPAND, 8);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Buttons stack in the order of the calls; only the pointers of those greyed out later are
    // kept.
    auto addButton = [&](int id, const char* label) {
        auto* b = new wxButton(this, id, label);
        buttons->Add(b, 0, wxBOTTOM | wxEXPAND, 4);
        return b;
    };
    if (gb) {
        addButton(kGameGenieId, "Add &GameGenie...");
        addButton(kGbGameSharkId, "&Add GameShark...");
    } else {
        addButton(kCodeId, "&Code...");
        addButton(kCheatId, "C&heat...");
        addButton(kGameSharkId, "&Gameshark...");
        addButton(kCodeBreakerId, "CodeBreaker...");
    }
    buttons->AddSpacer(8);
    toggle_ = addButton(kToggleId, "&Enable/Dis.");
    remove_ = addButton(kRemoveId, "&Remove");
    addButton(kRemoveAllId, "Remove A&ll");
    buttons->AddSpacer(8);
    buttons->Add(new wxStaticText(this, wxID_ANY, "Status legend:\nE: Enabled\nD: Disabled"));
    body->Add(buttons, 0, wxTOP | wxRIGHT, 8);
    top->Add(body, 1, wxEXPAND);
    if (!gb) {
        restoreBox_ = new wxCheckBox(this, kRestoreId, "Restore &previous values");
        top->Add(restoreBox_, 0, wxLEFT | wxRIGHT, 8);
        // Stays false in the Game Boy list, whose removal calls do not take it.
        restore_ = readCheatsRestore();
        restoreBox_->SetValue(restore_);
        Bind(wxEVT_CHECKBOX, &CheatList::onRestore, this, kRestoreId);
    }
    // No Cancel: every change is made at once; Esc closes as OK does.
    top->Add(makeCheatButtons(this, false), 0, wxALL | wxALIGN_RIGHT, 8);
    applyDialogTexts(this, gb ? 518 : 513);
    SetSizerAndFit(top);
    SetEscapeId(kCheatOkId);

    // Binds the ids of both variants; an id whose button was not created here sends nothing.
    for (int id : {kCodeId, kCheatId, kGameSharkId, kCodeBreakerId, kGameGenieId, kGbGameSharkId})
        Bind(wxEVT_BUTTON, &CheatList::onAdd, this, id);
    Bind(wxEVT_BUTTON, &CheatList::onToggle, this, kToggleId);
    Bind(wxEVT_BUTTON, &CheatList::onRemove, this, kRemoveId);
    Bind(wxEVT_BUTTON, &CheatList::onRemoveAll, this, kRemoveAllId);
    Bind(wxEVT_LIST_ITEM_CHECKED, &CheatList::onChecked, this, kListId);
    Bind(wxEVT_LIST_ITEM_UNCHECKED, &CheatList::onChecked, this, kListId);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CheatList::onSelection, this, kListId);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CheatList::onSelection, this, kListId);

    // Comes after all controls exist, since refill uses list_, remove_ and toggle_.
    refill();
    CentreOnParent();
}

void CheatList::refill() {
    // The refill's own check marks must not toggle anything again.
    updating_ = true;
    list_->DeleteAllItems();
    const std::vector<CheatListRow> rows = gb_ ? gbCheatListRows() : gbaCheatListRows();
    for (const CheatListRow& r : rows) {
        const long at = list_->InsertItem(list_->GetItemCount(), toWx(r.code));
        // Keeps the table index with the row, so no handler has to assume that row number and
        // index agree.
        list_->SetItemData(at, r.index);
        list_->SetItem(at, 1, toWx(r.description));
        list_->SetItem(at, 2, cheatStatusText(r.enabled));
        // This can raise the same event as a user's click; updating_ is still true here, so
        // onChecked drops it.
        list_->CheckItem(at, r.enabled);
    }
    updating_ = false;
    // Deleting the rows also dropped the selection, so both buttons go grey until a row is
    // selected again.
    updateButtons();
}

void CheatList::updateButtons() {
    const bool any = list_->GetSelectedItemCount() > 0;
    remove_->Enable(any);
    toggle_->Enable(any);
}

// Walks the selected rows from the top and returns their table indices. A start of -1 means before
// row 0, and -1 coming back means no more rows, so no selection gives an empty vector.
std::vector<int> CheatList::selectedIndices() const {
    std::vector<int> indices;
    for (long i = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        indices.push_back(int(list_->GetItemData(i)));
    return indices;
}

// The selection mark: the focused row when it is selected, else the first selected one.
int CheatList::markedIndex() const {
    // The focus can sit on a row that is not selected, hence the state check. With rows 2 and 5
    // selected, focus on 5 gives the index of row 5 and focus on 4 that of row 2; with nothing
    // selected the result is -1.
    const long focused = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (focused != -1 && list_->GetItemState(focused, wxLIST_STATE_SELECTED))
        return int(list_->GetItemData(focused));
    const long first = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return first == -1 ? -1 : int(list_->GetItemData(first));
}

void CheatList::onChecked(wxListEvent& event) {
    if (updating_) return;
    const long row = event.GetIndex();
    if (row < 0 || row >= list_->GetItemCount()) return;
    const int index = int(list_->GetItemData(row));
    // The state is read from the list because the checked and the unchecked event both arrive
    // here.
    const bool checked = list_->IsItemChecked(row);
    if (gb_)
        setGbCheatEnabled(index, checked);
    else
        setGbaCheatEnabled(index, checked);
    // Refilling from inside the list's own notification would pull the row from under it.
    CallAfter([this] { refill(); });
}

void CheatList::onSelection(wxListEvent&) {
    updateButtons();
}

void CheatList::onAdd(wxCommandEvent& event) {
    // runCheatEntry returns only when its dialog has closed, so the refill below shows what was
    // added. Its result is not needed: after Cancel the refill just builds the same rows again.
    // The null parent becomes the application's top window.
    switch (event.GetId()) {
    case kCodeId: runCheatEntry(nullptr, CHEAT_ENTRY_RAW); break;
    case kCheatId: showAddGbaCheat(nullptr, 0); break;
    case kGameSharkId: runCheatEntry(nullptr, CHEAT_ENTRY_GAMESHARK); break;
    case kCodeBreakerId: runCheatEntry(nullptr, CHEAT_ENTRY_CODEBREAKER); break;
    case kGameGenieId: runCheatEntry(nullptr, CHEAT_ENTRY_GB_GAME_GENIE); break;
    case kGbGameSharkId: runCheatEntry(nullptr, CHEAT_ENTRY_GB_GAMESHARK); break;
    // Leaves without a refill, which would cost the user the current selection.
    default: return;
    }
    refill();
}

void CheatList::onToggle(wxCommandEvent&) {
    // With three rows selected, the GBA call gets three indices and the Game Boy call only the
    // marked one.
    if (gb_)
        toggleGbCheat(markedIndex());
    else
        toggleGbaCheats(selectedIndices());
    refill();
}

void CheatList::onRemove(wxCommandEvent&) {
    // The GBA indices are collected first and handed over in one call, so no removal happens while
    // the selection is still being read.
    if (gb_)
        removeGbCheatAt(markedIndex());
    else
        removeGbaCheats(selectedIndices(), restore_);
    refill();
}

void CheatList::onRemoveAll(wxCommandEvent&) {
    // Needs no selection, which is why updateButtons leaves this button alone.
    if (gb_)
        removeAllGbCheatsFromList();
    else
        removeAllGbaCheatsFromList(restore_);
    refill();
}

void CheatList::onRestore(wxCommandEvent&) {
    // Counts from the next removal on; the rows do not depend on it, so there is no refill.
    restore_ = restoreBox_->GetValue();
    writeCheatsRestore(restore_);
}

void showGbaCheatList(wxWindow* parent) {
    CheatList dialog(parent, false);
    dialog.ShowModal();
}

void showGbCheatList(wxWindow* parent) {
    CheatList dialog(parent, true);
    dialog.ShowModal();
}

void showCheatList(wxWindow* parent) {
    // Any machineKind other than 1 opens the GBA list.
    if (machineKind == 1)
        showGbCheatList(parent);
    else
        showGbaCheatList(parent);
}
