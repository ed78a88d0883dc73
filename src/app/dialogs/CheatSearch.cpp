/*
 * Runs a cheat search from a form of choices: Start begins one, Search applies form_ to it, and
 * the results land in rows_, from which the virtual list takes its texts on demand. Whenever rows_
 * changes, the list's item count has to follow. Choices are written out as soon as they are
 * clicked, while the typed value is read only on Search. The dialog is either modal or a modeless
 * heap window recorded in openWindows, and closeDialog ends each in its own way.
 */
#include "app/dialogs/CheatSearch.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/AddCheat.h"
#include "app/dialogs/CheatDialogKit.h"
#include "app/dialogs/DialogTexts.h"
#include "app/language.h"
#include "services/system.h"

namespace {

constexpr int kValueId = 1041, kListId = 1023, kStartId = 1024, kSearchId = 1025;
constexpr int kAddCheatId = 1440, kUpdatesId = 1046, kRefreshId = 1283;
constexpr int kSearchTypeIds[2] = {1026, 1027};
constexpr int kSizeIds[3] = {1028, 1029, 1030};
constexpr int kCompareIds[6] = {1031, 1032, 1033, 1034, 1035, 1036};
constexpr int kFormatIds[3] = {1037, 1038, 1040};

// not saved: the modeless windows, one per machine; null while closed
CheatSearch* openWindows[2] = {};

// The position in an id table is the value kept in the form: in kFormatIds the id 1040 gives 2,
// although 1039 is skipped. An id that is not in the table gives -1.
int indexOf(const int* ids, int n, int id) {
    for (int i = 0; i < n; i++)
        if (ids[i] == id) return i;
    return -1;
}

} // namespace

CheatSearch::CheatSearch(wxWindow* parent, bool gb, bool modeless)
    : wxDialog(cheatDialogParent(parent), wxID_ANY, "Search for cheats"), gb_(gb),
      modeless_(modeless), form_(readCheatSearchForm(gb)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The callback reads rows_ through this, so list rows and rows_ share one numbering. The range
    // check covers a cell asked for while the item count is still that of a longer result.
    list_ = new CheatVirtualList(this, kListId, wxSize(390, 220), [this](long row, long column) {
        if (row < 0 || size_t(row) >= rows_.size()) return std::string();
        const CheatSearchResult& r = rows_[size_t(row)];
        return column == 0 ? r.address : column == 1 ? r.oldValue : r.newValue;
    });
    for (int id : {93, 94, 95})
        list_->AppendColumn(toWx(loadResourceString(id)), wxLIST_FORMAT_CENTRE, 125);
    top->Add(list_, 1, wxALL | wxEXPAND, 8);

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    // Builds one group: button i gets ids[i], is kept in out[i] for showChoices, and shares a
    // handler that finds i again through indexOf.
    auto radios = [&](const char* title, const int* ids, const char* const* names, int n,
                      wxRadioButton** out, void (CheatSearch::*handler)(wxCommandEvent&)) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        for (int i = 0; i < n; i++) {
            // The first button starts a new radio group and the others join it, so one choice per
            // box holds.
            out[i] = new wxRadioButton(box->GetStaticBox(), ids[i], names[i], wxDefaultPosition,
                                       wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            box->Add(out[i], 0, wxALL, 2);
            Bind(wxEVT_RADIOBUTTON, handler, this, ids[i]);
        }
        choices->Add(box, 0, wxALL | wxEXPAND, 4);
        return box;
    };
    const char* const searchNames[2] = {"Ol&d value", "Specifi&c value"};
    auto* searchBox = radios("Search type", kSearchTypeIds, searchNames, 2, searchType_,
                             &CheatSearch::onSearchType);
    value_ =
        new wxTextCtrl(searchBox->GetStaticBox(), kValueId, "", wxDefaultPosition, wxSize(110, -1));
    value_->SetMaxLength(12);
    searchBox->Add(value_, 0, wxALL, 2);
    const char* const sizeNames[3] = {"&8 bits", "&16 bits", "&32 bits"};
    radios("Data size", kSizeIds, sizeNames, 3, size_, &CheatSearch::onSize);
    const char* const compareNames[6] = {"&Equal",         "&Not equal",    "&Less than",
                                         "Less or equ&al", "&Greater than", "G&reater or equal"};
    radios("Compare", kCompareIds, compareNames, 6, compare_, &CheatSearch::onCompare);
    const char* const formatNames[3] = {"S&igned", "&Unsigned", "&Hexadecimal"};
    radios("Number format", kFormatIds, formatNames, 3, format_, &CheatSearch::onFormat);
    top->Add(choices, 0, wxLEFT | wxRIGHT, 4);

    updates_ = new wxCheckBox(this, kUpdatesId, "search u&pdates vals");
    top->Add(updates_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kStartId, "&Start"), 0, wxRIGHT, 4);
    search_ = new wxButton(this, kSearchId, "S&earch");
    buttons->Add(search_, 0, wxRIGHT, 4);
    addCheat_ = new wxButton(this, kAddCheatId, "&Add cheat");
    buttons->Add(addCheat_, 0, wxRIGHT, 4);
    refresh_ = new wxButton(this, kRefreshId, "Refresh New &Values");
    buttons->Add(refresh_, 0, wxRIGHT, 4);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, kCheatOkId, "OK");
    buttons->Add(ok);
    top->Add(buttons, 0, wxALL | wxEXPAND, 8);
    applyDialogTexts(this, 507);
    SetSizerAndFit(top);
    SetEscapeId(kCheatOkId);

    Bind(wxEVT_BUTTON, &CheatSearch::onStart, this, kStartId);
    Bind(wxEVT_BUTTON, &CheatSearch::onSearch, this, kSearchId);
    Bind(wxEVT_BUTTON, &CheatSearch::onAddCheat, this, kAddCheatId);
    Bind(wxEVT_BUTTON, &CheatSearch::onRefresh, this, kRefreshId);
    Bind(wxEVT_BUTTON, &CheatSearch::onOk, this, kCheatOkId);
    Bind(wxEVT_CHECKBOX, &CheatSearch::onUpdates, this, kUpdatesId);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CheatSearch::onSelection, this, kListId);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CheatSearch::onSelection, this, kListId);
    Bind(wxEVT_CLOSE_WINDOW, &CheatSearch::onClose, this);

    // The search blocks live outside the dialog, so a newly opened one can find some and list
    // their results at once. Without blocks, Search stays grey until Start succeeds.
    const bool hasBlocks = cheatSearchHasBlocks();
    search_->Enable(hasBlocks);
    addCheat_->Disable();
    showChoices();
    refresh_->Show(modeless_);
    if (hasBlocks) {
        fill(false);
        refresh_->Enable(!rows_.empty());
    } else {
        refresh_->Disable();
    }
    // Showing or hiding refresh_ changes the button row after SetSizerAndFit has placed it.
    Layout();
    CentreOnParent();
}

CheatSearch::~CheatSearch() {
    // A window the main window took down with it is no longer open.
    for (CheatSearch*& w : openWindows)
        if (w == this) w = nullptr;
}

void CheatSearch::showChoices() {
    // SetValue sends no event, so showing the form does not trigger the handlers that write it.
    for (int i = 0; i < 2; i++)
        searchType_[i]->SetValue(form_.searchType == i);
    for (int i = 0; i < 3; i++) {
        size_[i]->SetValue(form_.size == i);
        format_[i]->SetValue(form_.format == i);
    }
    for (int i = 0; i < 6; i++)
        compare_[i]->SetValue(form_.compare == i);
    updates_->SetValue(form_.updates);
    // Type 0 is the Old value choice, which takes no typed number.
    value_->Enable(form_.searchType != 0);
}

void CheatSearch::fill(bool withMessages) {
    rows_ = listCheatSearchResults(form_, gb_, withMessages);
    // A virtual list holds no texts: the count tells it how many rows to ask for, and Refresh
    // redraws rows whose text changed under an equal count.
    list_->SetItemCount(long(rows_.size()));
    list_->Refresh();
    addCheat_->Enable(selectedRow() != -1);
}

int CheatSearch::selectedRow() const {
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // A selection left over from a longer result counts as none: row 7 of a list now five rows
    // long gives -1.
    return row >= 0 && size_t(row) < rows_.size() ? int(row) : -1;
}

void CheatSearch::onStart(wxCommandEvent&) {
    // On failure the buttons stay as they were.
    if (!startCheatSearch(gb_)) return;
    search_->Enable();
    if (modeless_) {
        refresh_->Show();
        // Grey until onSearch has found rows; it then enables the button again.
        refresh_->Disable();
    }
}

void CheatSearch::onSearch(wxCommandEvent&) {
    // Typed text enters form_ only here, so a choice clicked after typing but before Search is
    // written with the earlier value.
    form_.value = value_->GetValue().utf8_string();
    // Results go to a local vector first, so a search that fails leaves the shown rows and the
    // buttons untouched.
    std::vector<CheatSearchResult> rows;
    if (!runCheatSearch(form_, gb_, rows)) return;
    rows_ = std::move(rows);
    list_->SetItemCount(long(rows_.size()));
    list_->Refresh();
    addCheat_->Enable(selectedRow() != -1);
    if (modeless_) refresh_->Enable(cheatSearchHasBlocks() && !rows_.empty());
}

void CheatSearch::onAddCheat(wxCommandEvent&) {
    const int row = selectedRow();
    if (row < 0) return;
    // Copied before the add dialog opens, so it no longer depends on rows_.
    const u32 item = rows_[size_t(row)].itemData;
    if (gb_)
        showAddGbCheat(nullptr, item);
    else
        showAddGbaCheat(nullptr, item);
}

void CheatSearch::onUpdates(wxCommandEvent&) {
    form_.updates = updates_->GetValue();
    writeCheatSearchForm(form_, gb_);
}

void CheatSearch::onRefresh(wxCommandEvent&) {
    fill(false);
}

void CheatSearch::onSearchType(wxCommandEvent& event) {
    form_.searchType = indexOf(kSearchTypeIds, 2, event.GetId());
    value_->Enable(form_.searchType == 1);
    writeCheatSearchForm(form_, gb_);
}

void CheatSearch::onCompare(wxCommandEvent& event) {
    // Counts from the next search on; the rows already shown are not listed again, unlike after a
    // change of size or format.
    form_.compare = indexOf(kCompareIds, 6, event.GetId());
    writeCheatSearchForm(form_, gb_);
}

void CheatSearch::onSize(wxCommandEvent& event) {
    form_.size = indexOf(kSizeIds, 3, event.GetId());
    writeCheatSearchForm(form_, gb_);
    // Lists the shown results again under the new size, without a new search; with no rows there
    // is nothing to redo.
    if (!rows_.empty()) fill(false);
}

void CheatSearch::onFormat(wxCommandEvent& event) {
    form_.format = indexOf(kFormatIds, 3, event.GetId());
    writeCheatSearchForm(form_, gb_);
    if (!rows_.empty()) fill(false);
}

void CheatSearch::onSelection(wxListEvent&) {
    addCheat_->Enable(selectedRow() != -1);
}

void CheatSearch::onOk(wxCommandEvent&) {
    closeDialog(wxID_OK);
}

void CheatSearch::onClose(wxCloseEvent&) {
    // The event is not skipped, so wxDialog's own close handling does not run as well.
    closeDialog(0);
}

void CheatSearch::closeDialog(int result) {
    // EndModal is valid only for a dialog shown modally, so a modeless one is destroyed instead.
    // Its slot is emptied first, because Destroy may delete the window later and
    // cheatSearchWindowOpen must not report it until then.
    if (modeless_) {
        if (openWindows[gb_ ? 1 : 0] == this) openWindows[gb_ ? 1 : 0] = nullptr;
        Destroy();
    } else {
        EndModal(result);
    }
}

void destroyCheatSearchWindows() {
    // w refers to the slot itself, so setting it to null clears the table and not a copy.
    for (CheatSearch*& w : openWindows) {
        if (!w) continue;
        w->Destroy();
        w = nullptr;
    }
}

bool cheatSearchWindowOpen() {
    return openWindows[0] || openWindows[1];
}

void showCheatSearch(wxWindow* parent, bool modal) {
    // Closes the modeless window of either machine, so none stays behind when the machine has
    // changed since it was opened.
    destroyCheatSearchWindows();
    const bool gb = machineKind == 1;
    if (modal) {
        // A dialog on the stack has to be the modal kind, since closeDialog would call Destroy,
        // and so delete, on a modeless one.
        CheatSearch dialog(parent, gb, false);
        dialog.ShowModal();
        return;
    }
    // Makes the closing function reachable through a shared pointer before there is a window to
    // close.
    closeCheatSearchWindows = destroyCheatSearchWindows;
    openWindows[gb ? 1 : 0] = new CheatSearch(parent, gb, true);
    openWindows[gb ? 1 : 0]->Show();
}
