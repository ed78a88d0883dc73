/*
 * Puts a window on the RAM search engine: a list of candidate addresses, the comparison settings,
 * and buttons that search, reset, undo, eliminate, watch or make cheats. The settings and
 * candidates live in the engine's globals, not in the window, so the controls write there directly
 * and the constructor reads them back. The engine in turn reaches the window through
 * RamSearchView, registered in ramSearchView while the window is open. Whenever the set of
 * candidates or their numbering changes, the list's item count must follow, because its rows are
 * looked up in the engine as they are drawn. installRamTools() connects all this to the main
 * window and should run before the tools are used.
 */
#include "app/dialogs/RamSearch.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/dialogs/AddCheat.h"
#include "app/dialogs/RamWatch.h"
#include "app/preferences.h"
#include "app/ram_search.h"
#include "app/ram_watch.h"
#include "app/screen_messages.h"
#include "services/system.h"

namespace {

// Control ids of the window: its resource ids, those above 32767 less 30000 (the
// toolkit's ids end at 32767).
enum : int {
    kListId = 11133,
    kSearchId = 11134,
    kAddCheatId = 11135,
    kResetId = 11136,
    kWatchId = 11139,
    kFirstOperatorId = 11141, // 11141-11148
    kUndoId = 11152,
    kClearCountsId = 11153,
    kEliminateId = 12174,
    kDifferentById = 11093,
    kModuloId = 11095,
    kValueId = 11090,
    kAddressId = 11091,
    kChangesId = 11092,
    kAutosearchId = 11094,
    kMisalignedId = 12159,
};
// The id, code and caption tables are matched by position: entry 2 is button 12157, code 'a' and
// "Specific Address:". A change of order in one has to be made in all of them.
constexpr int kTargetIds[4] = {12147, 12148, 12157, 12158};
constexpr CompareTarget kTargets[4] = {'r', 's', 'a', 'n'};
constexpr int kFormatIds[3] = {1037, 1038, 11151};
constexpr ValueFormatCode kFormats[3] = {'s', 'u', 'h'};
constexpr int kSizeIds[3] = {11137, 11138, 11140};
constexpr ValueSizeCode kSizes[3] = {'b', 'w', 'd'};
// Same order as the names below and the ids counting up from kFirstOperatorId. Positions 6 and 7
// are also used as plain numbers elsewhere, for the two operators that have an edit of their own.
constexpr SearchOperator kOperators[8] = {'<', '>', 'l', 'm', '=', '!', 'd', '%'};
const char* const kOperatorNames[8] = {
    "Less Than", "Greater Than", "Less Than or Equal To", "Greater Than or Equal To",
    "Equal To",  "Not Equal To", "Different By:",         "Modulo"};
// How many rows from the top of the view have their change count remembered; redrawAfterFrame()
// looks at no row beyond that.
constexpr int kRememberedRows = 128;

// A code that is not in the table gives 0, so the first radio button of the group is chosen rather
// than none.
int indexOf(const char* codes, int count, char code) {
    for (int i = 0; i < count; i++)
        if (codes[i] == code) return i;
    return 0;
}

// Turns a size code into the number the add-cheat dialogs take: 'b' 0, 'w' 1, 'd' 2.
int sizeField(ValueSizeCode size) {
    return size == 'd' ? 2 : size == 'w' ? 1 : 0;
}

// The format as the add-cheat dialogs take it: 's' 0, 'u' 1, 'h' 2.
int formatField(ValueFormatCode format) {
    return format == 'h' ? 2 : format == 'u' ? 1 : 0;
}

bool arrowKeyHeld() {
    return wxGetKeyState(WXK_LEFT) || wxGetKeyState(WXK_RIGHT) || wxGetKeyState(WXK_UP) ||
           wxGetKeyState(WXK_DOWN);
}

// The candidates: a virtual list that asks the engine for every text.
class CandidateList : public wxListCtrl {
public:
    explicit CandidateList(wxWindow* parent)
        : wxListCtrl(parent, kListId, wxDefaultPosition, wxSize(300, 300),
                     wxLC_REPORT | wxLC_VIRTUAL) {
        const char* const names[4] = {"Address", "Value", "Previous", "Changes"};
        const int widths[4] = {68, 76, 76, 68};
        for (int i = 0; i < 4; i++)
            InsertColumn(i, names[i], wxLIST_FORMAT_CENTRE, widths[i]);
        // Eight address digits in the toolkit's font, never narrower than designed.
        SetColumnWidth(0, std::max(widths[0], GetTextExtent("00000000").x + 16));
        // The colours are set up once, because the list is handed pointers to these attributes and
        // they must stay alive after the call.
        oddRows_.SetBackgroundColour(wxColour(248, 248, 255));
        doomedRows_.SetTextColour(wxColour(64, 64, 64));
        doomedOddRows_.SetBackgroundColour(wxColour(248, 248, 255));
        doomedOddRows_.SetTextColour(wxColour(64, 64, 64));
    }

    // Rows are candidate numbers, so the item count may never exceed candidateCount. Both values
    // follow the current size and format, while the count of changes is shown in decimal whatever
    // the format.
    wxString OnGetItemText(long item, long column) const override {
        const int row = int(item);
        switch (column) {
        case 0: return wxString::Format("%08X", candidateAddress(row));
        case 1: return formatSearchValue(candidateValue(row), searchSizeCode, searchFormatCode);
        case 2:
            return formatSearchValue(candidatePreviousValue(row), searchSizeCode, searchFormatCode);
        default: return wxString::Format("%d", int(candidateChangeCount(row)));
        }
    }

    // Odd rows are tinted; a row the next search would remove is greyed.
    wxItemAttr* OnGetItemAttr(long item) const override {
        const bool odd = item & 1;
        // The test runs each time a row is drawn, so a plain refresh of the list is enough to
        // bring the greying up to date after a setting changes. A null attribute means the normal
        // look.
        if (testCandidate(int(item))) return odd ? &oddRows_ : nullptr;
        return odd ? &doomedOddRows_ : &doomedRows_;
    }

private:
    // Mutable because the toolkit asks for non-const pointers from a const method.
    mutable wxItemAttr oddRows_, doomedRows_, doomedOddRows_;
};

class RamSearchWindow;
// The one open window, or null. It is assigned after the constructor has finished and cleared by
// shut().
RamSearchWindow* searchWindow = nullptr;
wxWindow* mainWindow = nullptr;

// Both the dialog and the engine's view of it. It deletes itself through Destroy(), so it must be
// created with new.
class RamSearchWindow : public wxDialog, public RamSearchView {
public:
    explicit RamSearchWindow(wxWindow* parent);
    ~RamSearchWindow() override;

    // ---- RamSearchView
    void setItemCount(int count) override { list_->SetItemCount(count); }
    void titleChanged() override { SetTitle(ramSearchTitle(0)); }
    void showUndoState(bool redo, bool enabled) override {
        undo_->SetLabel(redo ? "Redo" : "&Undo");
        undo_->Enable(enabled);
    }
    void redrawAfterFrame(bool allRows) override;
    bool rereadOperand() override { return readSearchOperand(operandTexts()); }
    // Setting the box from code sends no checkbox event, so both engine flags have to be cleared
    // here as well.
    void stopAutosearch() override {
        autosearch_->SetValue(false);
        autosearchSilentReset = false;
        autosearchEnabled = false;
    }
    AutosearchAnswer askOutOfResults() override;
    void closeWindow() override { shut(); }

    void shut();
    void showProgress(int percent) { SetTitle(ramSearchTitle(percent)); }

private:
    SearchOperandTexts operandTexts() const;
    // The operand decides which rows are greyed, so every change to it needs the whole list
    // redrawn, not just a new reading.
    void rereadAndRedraw() {
        searchOperandValid = readSearchOperand(operandTexts());
        list_->Refresh();
    }
    std::vector<int> selectedRows() const;
    void clearSelection();
    void updateButtons();
    void renumber();
    // With an arrow key down the user is stepping through the radio buttons. Taking the focus then
    // would stop the walk at the first button that has an edit.
    void focusEdit(wxTextCtrl* edit) {
        if (arrowKeyHeld()) return;
        edit->SetFocus();
        edit->SelectAll();
    }

    void onOperator(int index);
    void onTarget(int index);
    void onSearch();
    void onReset();
    void onUndo();
    void onEliminate();
    void onWatch();
    void onAddCheat();

    CandidateList* list_;
    wxButton *undo_, *eliminate_, *watch_, *addCheat_;
    wxRadioButton* operators_[8];
    wxRadioButton* targets_[4];
    wxRadioButton* formats_[3];
    wxRadioButton* sizes_[3];
    wxTextCtrl *differentBy_, *modulo_;
    wxTextCtrl* targetEdits_[4] = {}; // none for the previous value
    wxCheckBox *autosearch_, *misaligned_;
    // -1 matches no real count, so the next updateButtons() sets the buttons whatever is selected.
    int lastSelectionCount_ = -1;
    // The change counts as last drawn, indexed from the top visible row and not from row 0.
    int shownCounts_[kRememberedRows] = {};
    // Set once the window is on its way out; it keeps the closing steps from running twice.
    bool shut_ = false;
};

// Builds the controls, sets them from the engine's globals, registers the view, and only then
// binds the handlers.
RamSearchWindow::RamSearchWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, " RAM Search",
               wxPoint(readIntPreference("ramSearchX", 0), readIntPreference("ramSearchY", 0)),
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    list_ = new CandidateList(this);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const auto button = [&](int id, const char* text) {
        auto* b = new wxButton(this, id, text);
        buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
        return b;
    };
    button(kSearchId, "&Search");
    button(kResetId, "&Reset");
    button(kClearCountsId, "&Clear Change\nCounts");
    undo_ = button(kUndoId, "&Undo");
    eliminate_ = button(kEliminateId, "&Eliminate");
    watch_ = button(kWatchId, "&Watch");
    addCheat_ = button(kAddCheatId, "&Add Cheat");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(list_, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxTOP | wxRIGHT, 6);

    auto* operatorBox = new wxStaticBoxSizer(wxVERTICAL, this, "Comparison Operator");
    for (int i = 0; i < 8; i++) {
        operators_[i] =
            new wxRadioButton(operatorBox->GetStaticBox(), kFirstOperatorId + i, kOperatorNames[i],
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        // The first six operators are a button alone; the last two share a line with an edit for
        // their number.
        if (i < 6) {
            operatorBox->Add(operators_[i], 0, wxALL, 2);
            continue;
        }
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(operators_[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        auto* edit =
            new wxTextCtrl(operatorBox->GetStaticBox(), i == 6 ? kDifferentById : kModuloId, "",
                           wxDefaultPosition, wxSize(60, -1));
        edit->Disable();
        line->Add(edit, 0, wxALL, 2);
        if (i == 7)
            line->Add(new wxStaticText(operatorBox->GetStaticBox(), wxID_ANY, "Is"), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 2);
        (i == 6 ? differentBy_ : modulo_) = edit;
        operatorBox->Add(line);
    }

    auto* targetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Compare To / By");
    const char* const targetNames[4] = {
        "Previous Value", "Specific Value:", "Specific Address:", "Number of Changes:"};
    // The previous value needs no edit, so its id is a filler that the loop below never uses.
    const int editIds[4] = {0, kValueId, kAddressId, kChangesId};
    for (int i = 0; i < 4; i++) {
        targets_[i] = new wxRadioButton(targetBox->GetStaticBox(), kTargetIds[i], targetNames[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(targets_[i], 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        if (i > 0) {
            targetEdits_[i] = new wxTextCtrl(targetBox->GetStaticBox(), editIds[i], "",
                                             wxDefaultPosition, wxSize(80, -1));
            targetEdits_[i]->Disable();
            line->Add(targetEdits_[i], 0, wxALL, 2);
        }
        targetBox->Add(line, 0, wxEXPAND);
    }

    auto* formatBox = new wxStaticBoxSizer(wxVERTICAL, this, "Data Type / Display");
    const char* const formatNames[3] = {"Signed", "Unsigned", "Hexadecimal"};
    for (int i = 0; i < 3; i++) {
        formats_[i] = new wxRadioButton(formatBox->GetStaticBox(), kFormatIds[i], formatNames[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        formatBox->Add(formats_[i], 0, wxALL, 2);
    }
    autosearch_ = new wxCheckBox(formatBox->GetStaticBox(), kAutosearchId, "Autosearch");
    formatBox->Add(autosearch_, 0, wxALL, 2);

    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Data Size");
    const char* const sizeNames[3] = {"1 byte", "2 bytes", "4 bytes"};
    for (int i = 0; i < 3; i++) {
        sizes_[i] = new wxRadioButton(sizeBox->GetStaticBox(), kSizeIds[i], sizeNames[i],
                                      wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        sizeBox->Add(sizes_[i], 0, wxALL, 2);
    }
    misaligned_ = new wxCheckBox(sizeBox->GetStaticBox(), kMisalignedId, "Check Misaligned");
    sizeBox->Add(misaligned_, 0, wxALL, 2);

    auto* settings = new wxBoxSizer(wxHORIZONTAL);
    settings->Add(operatorBox, 0, wxALL, 4);
    settings->Add(targetBox, 0, wxALL, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(formatBox, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(sizeBox, 0, wxEXPAND);
    settings->Add(right, 0, wxALL, 4);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 1, wxEXPAND);
    column->Add(settings, 0);
    SetSizerAndFit(column);

    // The settings as they were left.
    const int op = indexOf(kOperators, 8, searchOperatorCode);
    operators_[op]->SetValue(true);
    differentBy_->Enable(searchOperatorCode == 'd');
    modulo_->Enable(searchOperatorCode == '%');
    const int target = indexOf(kTargets, 4, searchTargetCode);
    targets_[target]->SetValue(true);
    if (targetEdits_[target]) targetEdits_[target]->Enable();
    formats_[indexOf(kFormats, 3, searchFormatCode)]->SetValue(true);
    sizes_[indexOf(kSizes, 3, searchSizeCode)]->SetValue(true);
    autosearch_->SetValue(autosearchEnabled);
    baselineDue = true;

    // From here the engine can call back into the window, so the list, the undo button and the
    // autosearch box must exist by now.
    ramSearchView = this;
    // Candidates that are still there are kept and only sampled and counted afresh; an empty set
    // starts a new search.
    if (candidateCount > 0) {
        sampleCandidateMemory();
        recountCandidates();
    } else {
        restartRamSearch();
    }
    list_->SetItemCount(candidateCount);
    misaligned_->SetValue(!searchAlignedOnly);
    misaligned_->Enable(searchSizeCode != 'b');
    titleCandidateCount = -1;
    lastSelectionCount_ = -1;
    updateButtons();
    renumber();
    // State 1 shows Undo and 2 shows Redo, both enabled; 0 shows Undo and -1 shows Redo, both
    // greyed.
    showUndoState(searchUndoState == 2 || searchUndoState == -1, searchUndoState > 0);
    recountCandidates();
    searchOperandValid = readSearchOperand(operandTexts());

    // The index is captured by value, since the handlers run long after the loop variable is gone.
    for (int i = 0; i < 8; i++)
        Bind(
            wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { onOperator(i); }, kFirstOperatorId + i);
    for (int i = 0; i < 4; i++)
        Bind(
            wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { onTarget(i); }, kTargetIds[i]);
    for (int i = 0; i < 3; i++) {
        Bind(
            wxEVT_RADIOBUTTON,
            [this, i](wxCommandEvent&) {
                // The code is set before the list is renumbered and redrawn, because the row texts
                // are formatted from it.
                searchFormatCode = kFormats[i];
                renumber();
                rereadAndRedraw();
            },
            kFormatIds[i]);
        Bind(
            wxEVT_RADIOBUTTON,
            [this, i](wxCommandEvent&) {
                searchSizeCode = kSizes[i];
                renumber();
            },
            kSizeIds[i]);
    }
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // The box and the flag have opposite senses: a ticked box means the search is not
            // limited to aligned addresses.
            searchAlignedOnly = !misaligned_->GetValue();
            renumber();
        },
        kMisalignedId);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // Any click on the box withdraws an earlier consent to silent resets. Switching on
            // also searches at once, and if the operand is invalid onSearch() switches it off
            // again.
            autosearchSilentReset = false;
            autosearchEnabled = autosearch_->GetValue();
            if (autosearchEnabled) onSearch();
        },
        kAutosearchId);
    for (int id : {kValueId, kAddressId, kChangesId, kDifferentById, kModuloId})
        Bind(
            wxEVT_TEXT, [this](wxCommandEvent&) { rereadAndRedraw(); }, id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onSearch(); }, kSearchId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onReset(); }, kResetId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onUndo(); }, kUndoId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            clearChangeCounts();
            list_->Refresh();
        },
        kClearCountsId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onEliminate(); }, kEliminateId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onWatch(); }, kWatchId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onAddCheat(); }, kAddCheatId);
    for (auto type :
         {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED})
        list_->Bind(type, [this](wxListEvent& e) {
            updateButtons();
            // Skipping lets the list's own handling of the event go on.
            e.Skip();
        });
    // The hook sees the key before the focused control does, so Escape closes the window from
    // inside an edit too.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            shut();
        else
            e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { shut(); });
}

// The way out for Escape, the close box and the engine. Destroy() deletes the window only later,
// so the global pointers are cleared here, which keeps anyone from calling into it in the
// meantime.
void RamSearchWindow::shut() {
    if (shut_) return;
    shut_ = true;
    const wxPoint at = GetPosition();
    writeIntPreference("ramSearchX", at.x);
    writeIntPreference("ramSearchY", at.y);
    if (ramSearchView == this) ramSearchView = nullptr;
    if (searchWindow == this) searchWindow = nullptr;
    Destroy();
}

RamSearchWindow::~RamSearchWindow() {
    // Also when the program's end destroys the window without closing it first.
    if (!shut_) {
        const wxPoint at = GetPosition();
        writeIntPreference("ramSearchX", at.x);
        writeIntPreference("ramSearchY", at.y);
    }
    // Compared with this because after shut() a new window may already have been opened before
    // this one is deleted, and its pointers must be left alone.
    if (ramSearchView == this) ramSearchView = nullptr;
    if (searchWindow == this) searchWindow = nullptr;
}

// Collects all five texts whichever operator and target are chosen, disabled edits included.
SearchOperandTexts RamSearchWindow::operandTexts() const {
    SearchOperandTexts t;
    t.specificValue = targetEdits_[1]->GetValue().utf8_string();
    t.specificAddress = targetEdits_[2]->GetValue().utf8_string();
    t.changeCount = targetEdits_[3]->GetValue().utf8_string();
    t.differentBy = differentBy_->GetValue().utf8_string();
    t.modulo = modulo_->GetValue().utf8_string();
    return t;
}

// Returns the rows in ascending order, as the walk starts before row 0 and ends when no further
// selected row is found. The result is a copy, so callers may change the list while going through
// it.
std::vector<int> RamSearchWindow::selectedRows() const {
    std::vector<int> rows;
    for (long i = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = list_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(int(i));
    return rows;
}

// Row -1 stands for all rows. The focus then goes to row 0, which exists only when the list is not
// empty.
void RamSearchWindow::clearSelection() {
    if (list_->GetItemCount() > 0) {
        list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list_->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    }
    updateButtons();
}

// The buttons only care about none, one or several rows, so going from 5 to 6 changes nothing and
// is skipped, which matters when a large selection sends an event for each row. Watch also needs a
// free place in the watch list.
void RamSearchWindow::updateButtons() {
    const int n = list_->GetSelectedItemCount();
    if (n != lastSelectionCount_ && (n < 2 || lastSelectionCount_ < 2)) {
        watch_->Enable(n > 0 && watchEntries.size() < size_t(kMaxWatches));
        addCheat_->Enable(n > 0);
        eliminate_->Enable(n > 0);
    }
    lastSelectionCount_ = n;
}

// Brings the list in line after the size, the alignment, the format or the set of candidates has
// changed. The selected rows and the top row are passed by reference and come back as their new
// numbers, so selection and view are carried over.
void RamSearchWindow::renumber() {
    std::vector<int> rows = selectedRows();
    int top = int(list_->GetTopItem());
    const bool changed = renumberCandidateRows(rows, top);
    // The count comes first, since the rows selected below must lie within it.
    list_->SetItemCount(candidateCount);
    if (changed) {
        list_->Freeze();
        if (list_->GetItemCount() > 0)
            list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        for (int row : rows)
            list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        if (candidateCount > 0) {
            // Showing the lower end first and the top row second leaves the top row uppermost.
            // With top 100, 20 rows a page and 500 candidates, row 120 is brought in and then row
            // 100, so the view starts at 100.
            list_->EnsureVisible(std::min(top + list_->GetCountPerPage(), candidateCount - 1));
            list_->EnsureVisible(top);
        }
        list_->Thaw();
        updateButtons();
    }
    // Misaligned values only exist for 2 and 4 bytes.
    misaligned_->Enable(searchSizeCode != 'b');
    list_->Refresh();
}

// Redraws either the whole list, noting the counts it will show, or just the visible rows whose
// change count differs from the one last noted.
void RamSearchWindow::redrawAfterFrame(bool allRows) {
    const int top = int(list_->GetTopItem());
    // One row more than a page takes in a row cut off at the bottom. The other two limits keep the
    // loop within the candidates and within shownCounts_.
    const int end =
        std::min({top + list_->GetCountPerPage() + 1, candidateCount, top + kRememberedRows});
    if (allRows) {
        for (int row = top; row < end; row++)
            shownCounts_[row - top] = candidateChangeCount(row);
        list_->Refresh();
        return;
    }
    for (int row = std::max(top, 0); row < end; row++) {
        const int count = candidateChangeCount(row);
        if (count == shownCounts_[row - top]) continue;
        int last = row;
        shownCounts_[row - top] = count;
        // Neighbouring changed rows are joined into one redraw: if rows 12, 13 and 15 changed,
        // rows 12 to 13 are refreshed together and then 15 alone.
        while (last + 1 < end && candidateChangeCount(last + 1) != shownCounts_[last + 1 - top]) {
            last++;
            shownCounts_[last - top] = candidateChangeCount(last);
        }
        list_->RefreshItems(row, last);
        row = last;
    }
}

// The toolkit's three answers stand in for others: Yes is Abort, No is Retry and Cancel is Ignore.
// Retry is the preselected button.
AutosearchAnswer RamSearchWindow::askOutOfResults() {
    wxMessageDialog box(this,
                        "Choosing Retry will reset the search once and continue autosearching.\n"
                        "Choose Ignore will reset the search whenever necessary and continue "
                        "autosearching.\nChoosing Abort will reset the search once and stop "
                        "autosearching.",
                        "Autosearch - out of results.",
                        wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION);
    box.SetYesNoCancelLabels("Abort", "Retry", "Ignore");
    switch (box.ShowModal()) {
    case wxID_YES: return AutosearchAnswer::Abort;
    case wxID_CANCEL: return AutosearchAnswer::Ignore;
    default: return AutosearchAnswer::Retry;
    }
}

// At most one of the two operator edits is enabled, and it gets the focus for typing.
void RamSearchWindow::onOperator(int index) {
    searchOperatorCode = kOperators[index];
    differentBy_->Enable(index == 6);
    modulo_->Enable(index == 7);
    if (index == 6) focusEdit(differentBy_);
    if (index == 7) focusEdit(modulo_);
    rereadAndRedraw();
}

// Target 0, the previous value, has no edit: the loop starts at 1, and the focus step is skipped
// for it.
void RamSearchWindow::onTarget(int index) {
    searchTargetCode = kTargets[index];
    for (int i = 1; i < 4; i++)
        targetEdits_[i]->Enable(i == index);
    if (targetEdits_[index]) focusEdit(targetEdits_[index]);
    rereadAndRedraw();
}

// Checks the operand, runs one pass over the candidates and resets the search when none are left.
// An invalid operand ends autosearch too, so that it does not go on with it.
void RamSearchWindow::onSearch() {
    silenceSoundBuffer();
    if (!searchOperandValid) searchOperandValid = readSearchOperand(operandTexts());
    if (!searchOperandValid) {
        wxMessageBox("Invalid or out-of-bound entered value.", "Error", wxOK | wxICON_ERROR, this);
        if (autosearchEnabled) stopAutosearch();
        return;
    }
    const bool had = candidateCount > 0;
    if (had) {
        // Saved before the pass, which removes the candidates that fail the test.
        saveSearchUndo();
        // Only the signed format asks for a signed comparison; hexadecimal goes with unsigned.
        runSearchPass(searchFormatCode == 's');
        updateButtons();
    }
    // Covers both a list that was empty from the start and a pass that has just removed the last
    // candidate.
    if (!had || candidateCount == 0) {
        wxMessageBox("Resetting search.", "Out of results.", wxOK | wxICON_INFORMATION, this);
        resetRamSearch();
    }
}

// If the count is the same before and after, the reset brought nothing back, and the undo state is
// set to 0, which disables the button.
void RamSearchWindow::onReset() {
    saveSearchUndo();
    const int before = titleCandidateCount;
    resetRamSearch();
    if (titleCandidateCount == before) setSearchUndoState(0);
    clearSelection();
}

void RamSearchWindow::onUndo() {
    // The same rule that greys the button: only states 1 and 2 have something to undo or redo.
    if (searchUndoState < 1) return;
    undoSearch();
    clearSelection();
}

void RamSearchWindow::onEliminate() {
    const std::vector<int> rows = selectedRows();
    // The progress goes through the global pointer and not through this, so nothing is called once
    // the window has been shut.
    eliminateCandidateRows(rows, [](int percent) {
        if (searchWindow) searchWindow->showProgress(percent);
    });
    SetTitle(ramSearchTitle(0));
    // The selection goes before renumber() reads it, since the same row numbers would now mean
    // other candidates.
    if (list_->GetItemCount() > 0) list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    renumber();
    updateButtons();
}

// Each new watch takes the address from its row and the size and format from the current settings.
void RamSearchWindow::onWatch() {
    const std::vector<int> rows = selectedRows();
    bool added = false;
    // With several rows the watch is added before the earlier result is considered, so one success
    // does not stop the remaining rows from being tried, and added ends true if at least one went
    // in.
    for (int row : rows) {
        WatchEntry e;
        e.address = candidateAddress(row);
        e.size = searchSizeCode;
        e.format = searchFormatCode;
        // One row asks for its notes (and refuses a watch already there); several go in as
        // they are.
        if (rows.size() == 1)
            added = addWatchWithPrompt(e);
        else
            added = addWatchEntry(e) || added;
    }
    // The watch window opens only if something was added, and the search window then comes back to
    // the front.
    if (added && !ramWatchWindowOpen()) openRamWatch(mainWindow ? mainWindow : GetParent());
    Raise();
}

// Opens one dialog after another, one for each selected row. A two-byte value shown in hexadecimal
// is passed as size 1 and format 2.
void RamSearchWindow::onAddCheat() {
    for (int row : selectedRows()) {
        silenceSoundBuffer();
        if (openAddCheatDialog)
            openAddCheatDialog(candidateAddress(row), sizeField(searchSizeCode),
                               formatField(searchFormatCode));
    }
}

} // namespace

// Hands the engine its callbacks into the windows. They read mainWindow when they are called, so
// it is stored first.
void installRamTools(wxWindow* main) {
    mainWindow = main;
    installRamSearch();
    installRamWatchPrompts(main);
    ramToolHooks.watchWindowOpen = ramWatchWindowOpen;
    ramToolHooks.closeWatchWindow = closeRamWatchWindow;
    ramToolHooks.showWatchWindow = [] { openRamWatch(mainWindow); };
    ramToolHooks.showSearchWindow = [] { openRamSearch(mainWindow); };
    ramToolHooks.mainWindowActive = [] {
        // Only top-level windows can tell whether they are active; without a main window the cast
        // gives null and the answer is false.
        auto* top = dynamic_cast<wxTopLevelWindow*>(mainWindow);
        return top && top->IsActive();
    };
    ramToolHooks.activateMainWindow = [] {
        if (mainWindow) mainWindow->Raise();
    };
    // Add Cheat hands the chosen address, with the value's size and format, to the machine's
    // add-cheat dialog.
    openAddCheatDialog = [](u32 address, int size, int format) {
        // The same size and format numbers go to either dialog; machine kind 1 takes the Game Boy
        // one.
        if (machineKind == 1)
            showAddGbCheat(mainWindow, address, size, format);
        else
            showAddGbaCheat(mainWindow, address, size, format);
    };
}

// Keeps to a single window: a second call only raises the one already open, without restarting the
// search. The window is shown without blocking and later frees itself.
void openRamSearch(wxWindow* parent) {
    if (searchWindow) {
        searchWindow->Raise();
        return;
    }
    restartRamSearch();
    searchWindow = new RamSearchWindow(parent);
    searchWindow->Show();
}

bool ramSearchWindowOpen() {
    return searchWindow != nullptr;
}

// Does nothing when no window is open.
void closeRamSearchWindow() {
    if (searchWindow) searchWindow->shut();
}
