/*
 * Shows the shared watch list in a frame and turns menu items, buttons, keys and dropped files
 * into calls on the watch model. The open frame registers itself as ramWatchView, the route by
 * which the model changes the row count, repaints rows and rebuilds menus; one static prompt
 * object answers the model's questions with dialogs. Edits go through a modal editor that hands
 * its raw text back to the model for checking. installRamWatchPrompts has to run before the model
 * asks anything, since it supplies both the prompt object and the main window used as fallback
 * owner.
 */
#include "app/dialogs/RamWatch.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/dialogs/FileDlg.h"
#include "app/game_files.h"
#include "app/preferences.h"
#include "app/ram_search.h"
#include "app/ram_watch.h"
#include "app/screen_messages.h"
#include "services/system.h"

namespace {

// The window's resource ids less 30000: the toolkit's ids end at 32767.
enum : int {
    // Menu items and buttons that do the same job share an id, so one binding can serve both. With
    // the offset given above, 12171 stands for resource id 42171.
    kListId = 12171,
    kAutoLoadId = 12300,
    kAppendId = 12301,
    kSavePositionId = 12302,
    kNewListId = 12303,
    kOpenId = 12304,
    kSaveId = 12305,
    kSaveAsId = 12306,
    kRecentId = 12307,
    kFirstRecentId = 12350, // 12350-12354
    kNewWatchId = 11139,
    kAddCheatId = 11135,
    kMoveDownId = 13400,
    kDuplicateId = 13401,
    kEditId = 13402,
    kRemoveId = 13403,
    kMoveUpId = 13404,
    kSeparatorId = 13405,
};
// Label and pattern pairs separated by bars, closed by a double bar.
constexpr const char* kWatchFilter = "Watchlist|*.wch|All Files|*.*||";

// Set by installRamWatchPrompts and null until then, hence the tests before its position is used.
wxWindow* mainWindow = nullptr;

class RamWatchWindow;
// Null unless a window is open. shut() clears it before the frame is really deleted, so a non-null
// value can be used at once.
RamWatchWindow* watchWindow = nullptr;

// Declared early because the load dialog needs an owner before RamWatchWindow is a complete type.
wxWindow* promptOwner();

// The list of watches, asking the model for every text.
class WatchList : public wxListCtrl {
public:
    // A virtual list stores no rows of its own: it knows a count and calls OnGetItemText when a
    // cell is drawn. Changed values therefore need a refresh, not an insertion.
    explicit WatchList(wxWindow* parent)
        : wxListCtrl(parent, kListId, wxDefaultPosition, wxSize(300, 260),
                     wxLC_REPORT | wxLC_VIRTUAL) {
        // Wide enough for eight digits in the toolkit's font, never narrower than designed.
        InsertColumn(0, "Address", wxLIST_FORMAT_CENTRE,
                     std::max(62, GetTextExtent("00000000").x + 16));
        InsertColumn(1, "Value", wxLIST_FORMAT_CENTRE, 64);
        InsertColumn(2, "Notes", wxLIST_FORMAT_CENTRE, 168);
    }
    wxString OnGetItemText(long item, long column) const override {
        // The control's count is set separately from the vector's size, so a repaint between the
        // two may ask for a row that has gone. Such a row draws as empty text.
        if (item < 0 || size_t(item) >= watchEntries.size()) return {};
        const WatchEntry& e = watchEntries[size_t(item)];
        switch (column) {
        case 0: return wxString::Format("%08X", e.address);
        case 1: return watchValueText(e);
        default: return wxString::FromUTF8(e.notes);
        }
    }
};

// The watch editor: the address, the notes, the size and the format of one watch.
class WatchEditor : public wxDialog {
public:
    // An index of -1 means that the result is a new watch; otherwise it is the row being replaced.
    // The entry only fills the controls here and is not kept, so it may refer straight into
    // watchEntries.
    WatchEditor(wxWindow* parent, int index, const WatchEntry& entry)
        : wxDialog(parent, wxID_ANY, " Edit Watch"), index_(index) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* grid = new wxFlexGridSizer(2, 4, 4);
        grid->AddGrowableCol(1);
        grid->Add(new wxStaticText(this, wxID_ANY, "Address:"), 0, wxALIGN_CENTER_VERTICAL);
        address_ = new wxTextCtrl(this, wxID_ANY, wxString::Format("%08X", entry.address));
        grid->Add(address_, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, "Notes:"), 0, wxALIGN_CENTER_VERTICAL);
        notes_ = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(entry.notes));
        notes_->SetMaxLength(kMaxWatchNotes);
        grid->Add(notes_, 1, wxEXPAND);
        column->Add(grid, 0, wxEXPAND | wxALL, 8);
        auto* groups = new wxBoxSizer(wxHORIZONTAL);
        // Turns the size code into a button index: 'b' gives 0, 'w' 1, 'd' 2. Another code, such
        // as the separator's 'S', gives 3, the hidden button, so no visible size appears chosen.
        groups->Add(makeGroup("Data Size", {"&1 byte", "&2 bytes", "&4 bytes"}, sizes_,
                              entry.size == 'b'   ? 0
                              : entry.size == 'w' ? 1
                              : entry.size == 'd' ? 2
                                                  : 3),
                    1, wxALL, 4);
        // The same scheme for the format: 's', 'u' and 'h' select 0, 1 and 2, anything else the
        // hidden button.
        groups->Add(makeGroup("Data Type", {"&Signed", "&Unsigned", "&Hexadecimal"}, formats_,
                              entry.format == 's'   ? 0
                              : entry.format == 'u' ? 1
                              : entry.format == 'h' ? 2
                                                    : 3),
                    1, wxALL, 4);
        column->Add(groups, 0, wxEXPAND);
        column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(column);
        if (mainWindow) Move(mainWindow->GetPosition());
        Bind(wxEVT_BUTTON, &WatchEditor::onOk, this, wxID_OK);
    }

private:
    // Three choices and a hidden fourth that stands for "none chosen".
    wxStaticBoxSizer* makeGroup(const char* title, std::initializer_list<const char*> names,
                                wxRadioButton** buttons, int chosen) {
        // The array has four slots and slot 3 is the hidden button, so names must hold exactly
        // three labels. The group style on the first button alone puts the ones after it, the
        // hidden one included, into the same exclusive group.
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        int i = 0;
        for (const char* name : names) {
            buttons[i] = new wxRadioButton(box->GetStaticBox(), wxID_ANY, name, wxDefaultPosition,
                                           wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            box->Add(buttons[i], 0, wxALL, 2);
            i++;
        }
        buttons[3] = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "");
        buttons[3]->Hide();
        // Selecting the hidden button clears the three visible ones, a state that a radio group
        // cannot otherwise show once a button is set.
        buttons[chosen]->SetValue(true);
        return box;
    }
    // Gives the code letter at the position of the chosen button, so the order of codes must match
    // the labels: with "bwd", the second button yields 'w'. The result is 0 when the hidden button
    // is still the chosen one.
    static char chosen(wxRadioButton* const* buttons, const char* codes) {
        for (int i = 0; i < 3; i++)
            if (buttons[i]->GetValue()) return codes[i];
        return 0;
    }
    // The model checks the raw text and stores the watch. On failure the dialog stays open with
    // the user's input intact; since the event is not skipped, the toolkit's own OK handling does
    // not close it either.
    void onOk(wxCommandEvent&) {
        const WatchEditResult r =
            applyWatchEdit(index_, chosen(sizes_, "bwd"), chosen(formats_, "suh"),
                           address_->GetValue().utf8_string(), notes_->GetValue().utf8_string());
        if (!r.ok) {
            wxMessageBox(r.errorText, r.errorTitle, wxOK | wxICON_ERROR, this);
            return;
        }
        EndModal(wxID_OK);
    }

    int index_;
    wxTextCtrl *address_, *notes_;
    wxRadioButton* sizes_[4];
    wxRadioButton* formats_[4];
};

// An empty string means the user cancelled, and callers test for it before loading.
std::string askLoadPath() {
    const std::string directory = getConfiguredDirectory("watchDir");
    FileDlg dialog(promptOwner(), "", kWatchFilter, 1, "wch", {".wch"}, directory.c_str(),
                   "Load Watches", false);
    return dialog.runFileDialog() == 1 ? std::string(dialog.getPathName()) : std::string();
}

class WatchDropTarget : public wxFileDropTarget {
public:
    // Takes the first file of a drop and ignores the others. The result of the load tells the drag
    // source whether the drop was accepted.
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        if (files.empty()) return false;
        return loadWatchFile(true, files[0].utf8_string());
    }
};

class RamWatchWindow : public wxFrame, public RamWatchView {
public:
    explicit RamWatchWindow(wxWindow* parent);
    ~RamWatchWindow() override;

    // ---- RamWatchView
    void setItemCount(int count) override {
        list_->SetItemCount(count);
        list_->Refresh();
    }
    void bringToFront() override { Raise(); }
    void visibleRows(int& top, int& count) override {
        top = int(list_->GetTopItem());
        // The toolkit counts only rows that fit completely, so one is added for a row cut off at
        // the bottom edge.
        count = list_->GetCountPerPage() + 1;
    }
    void redrawRows(int first, int last) override { list_->RefreshItems(first, last); }
    void rebuildRecentMenu() override;
    void updateCommandStates() override;

    void shut();

private:
    // The focused row, or -1 when there is none. Focus and selection are separate in this list, so
    // commands on a single row check both.
    int selectionMark() const {
        return int(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    }
    // Searches on from the last hit, so the rows come out in ascending order; removeSelected
    // depends on that.
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (long i = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
             i = list_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            rows.push_back(int(i));
        return rows;
    }
    // The selected row when exactly one is selected, else -1.
    int onlySelected() const {
        const std::vector<int> rows = selectedRows();
        return rows.size() == 1 ? rows[0] : -1;
    }
    void selectionChanged() {
        // The list's own destruction reports its rows deselected after the menus are gone.
        if (destroying_) return;
        // Command states differ between none, one and several selected rows, so a change within
        // "several" is skipped: 1 to 2 updates the states, 2 to 3 does not. This spares work while
        // a large range is being selected.
        const int n = list_->GetSelectedItemCount();
        if (n != lastSelectionCount_ && (n < 2 || lastSelectionCount_ < 2)) updateCommandStates();
        lastSelectionCount_ = n;
    }
    // Both new and existing watches pass through here. The sound is silenced before the modal loop
    // starts, and the states are recomputed afterwards because the edit may have added an entry.
    void edit(int index, const WatchEntry& entry) {
        silenceSoundBuffer();
        WatchEditor editor(this, index, entry);
        editor.ShowModal();
        list_->SetFocus();
        updateCommandStates();
    }
    void move(int delta);
    void removeSelected();

    WatchList* list_;
    wxMenuBar* menus_;
    wxMenu* recent_;
    wxButton *editButton_, *removeButton_, *newButton_, *duplicateButton_, *addCheatButton_;
    wxSpinButton* updown_;
    // The count at the last selection event; -1 matches no real count, so the next event is
    // treated as a change.
    int lastSelectionCount_ = -1;
    // Set once shut() has run, which makes a second call harmless and keeps the destructor from
    // storing the recent paths again.
    bool shut_ = false;
    bool destroying_ = false;
};

RamWatchWindow::RamWatchWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, " RAM Watch", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
    // The main window's command table answers update-UI events for its own ids, which
    // overlap this window's: kept here, they no longer disable every item and button.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    auto* file = new wxMenu;
    file->Append(kNewListId, "&New List\tCtrl+N");
    file->Append(kOpenId, "&Open...\tCtrl+O");
    file->Append(kSaveId, "&Save\tCtrl+S");
    file->Append(kSaveAsId, "Sa&ve As...\tCtrl+Shift+S");
    file->Append(kAppendId, "&Append File...");
    recent_ = new wxMenu;
    // The submenu's item gets a fixed id so that rebuildRecentMenu can enable or grey it through
    // the menu bar.
    file->AppendSubMenu(recent_, "&Recent")->SetId(kRecentId);
    file->AppendSeparator();
    file->AppendCheckItem(kAutoLoadId, "Auto-&Load");
    file->AppendCheckItem(kSavePositionId, "Save &Window Position");
    file->AppendSeparator();
    file->Append(wxID_CLOSE, "&Close\tAlt+F4");
    auto* watches = new wxMenu;
    watches->Append(kNewWatchId, "&New Watch\tN");
    watches->Append(kEditId, "&Edit Watch\tE");
    watches->Append(kRemoveId, "&Remove Watch\tR");
    watches->Append(kDuplicateId, "Duplic&ate Watch\tA");
    watches->AppendSeparator();
    watches->Append(kMoveUpId, "Move &Up\tU");
    watches->Append(kMoveDownId, "Move &Down\tD");
    menus_ = new wxMenuBar;
    menus_->Append(file, "&File");
    menus_->Append(watches, "&Watches");
    SetMenuBar(menus_);

    auto* panel = new wxPanel(this);
    list_ = new WatchList(panel);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Creates a button and stacks it below the previous one, so the order of calls is the order on
    // screen.
    const auto button = [&](int id, const char* text) {
        auto* b = new wxButton(panel, id, text);
        buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
        return b;
    };
    editButton_ = button(kEditId, "&Edit");
    removeButton_ = button(kRemoveId, "&Remove");
    newButton_ = button(kNewWatchId, "&New");
    duplicateButton_ = button(kDuplicateId, "Duplic&ate");
    addCheatButton_ = button(kAddCheatId, "Add &Cheat");
    button(kSeparatorId, "Separator");
    updown_ = new wxSpinButton(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The spin button's value is never read; only its up and down events matter. The wide range
    // leaves room in both directions, since a control at its limit would stop reporting presses.
    updown_->SetRange(-1000000, 1000000);
    buttons->Add(updown_, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(list_, 1, wxEXPAND | wxALL, 6);
    row->Add(buttons, 0, wxTOP | wxRIGHT, 6);
    panel->SetSizer(row);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    // Placement needs the window's final width, so it follows the sizer's fit. Without a parent an
    // empty rectangle is passed.
    int x = 0, y = 0;
    const wxRect main = parent ? parent->GetRect() : wxRect();
    ramWatchPlacement(main.x, main.y, main.width, GetSize().x, wxGetDisplaySize().x, x, y);
    Move(x, y);

    rebuildRecentMenu();
    menus_->Check(kAutoLoadId, appCore.watchAutoLoad);
    menus_->Check(kSavePositionId, appCore.watchSaveWindowPos);
    // Existing search candidates are sampled again and an empty set is restarted, before the watch
    // values are refreshed below.
    if (candidateCount > 0)
        sampleCandidateMemory();
    else
        restartRamSearch();
    // From here on the model can call back into this window, so the list, menus and buttons must
    // already exist.
    ramWatchView = this;
    list_->SetItemCount(int(watchEntries.size()));
    refreshWatchValues();
    // The window takes ownership of the drop target and deletes it when it is replaced.
    SetDropTarget(new WatchDropTarget);
    lastSelectionCount_ = -1;
    updateCommandStates();

    // Binds one action to both the menu event and the button event of an id. Button events travel
    // up from the panel to the frame, so binding here is enough.
    const auto command = [this](int id, auto action) {
        Bind(
            wxEVT_MENU, [action](wxCommandEvent&) { action(); }, id);
        Bind(
            wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, id);
    };
    command(kNewListId, [] { clearWatchList(); });
    // The first argument of loadWatchFile separates the two file commands: true for Open, false
    // for Append.
    command(kOpenId, [] {
        const std::string path = askLoadPath();
        if (!path.empty()) loadWatchFile(true, path);
    });
    command(kSaveId, [] { writeWatchList(); });
    command(kSaveAsId, [] { saveWatchesAs(); });
    command(kAppendId, [] {
        const std::string path = askLoadPath();
        if (!path.empty()) loadWatchFile(false, path);
    });
    for (int i = 0; i < kRecentWatchFiles; i++)
        command(kFirstRecentId + i, [i] { openRecentWatchFile(i); });
    // The flag in appCore decides and the tick is set from it, so the two agree even if the
    // toolkit has already toggled the item. The preference is written at once, not when the window
    // closes.
    command(kAutoLoadId, [this] {
        appCore.watchAutoLoad = !appCore.watchAutoLoad;
        menus_->Check(kAutoLoadId, appCore.watchAutoLoad);
        writeIntPreference("RamWatchAutoLoad", appCore.watchAutoLoad);
    });
    command(kSavePositionId, [this] {
        appCore.watchSaveWindowPos = !appCore.watchSaveWindowPos;
        menus_->Check(kSavePositionId, appCore.watchSaveWindowPos);
        writeIntPreference("RamWatchSaveWindowPos", appCore.watchSaveWindowPos);
    });
    command(wxID_CLOSE, [this] { shut(); });
    command(kNewWatchId, [this] {
        // Checked here as well as through the command states, so that a full list never opens an
        // editor for a new watch.
        if (watchEntries.size() >= size_t(kMaxWatches)) return;
        edit(-1, WatchEntry{});
    });
    // The number of selected rows decides whether the command runs, and the focused row says which
    // watch it acts on. The bounds test guards the access to the vector.
    command(kEditId, [this] {
        const int i = selectionMark();
        if (onlySelected() < 0 || i < 0 || size_t(i) >= watchEntries.size()) return;
        edit(i, watchEntries[size_t(i)]);
    });
    command(kDuplicateId, [this] {
        const int i = selectionMark();
        if (onlySelected() < 0 || i < 0 || size_t(i) >= watchEntries.size() ||
            watchEntries.size() >= size_t(kMaxWatches))
            return;
        // A copy, because the notes are cleared for the new watch while the original must keep its
        // own. Index -1 makes the editor add it as a new entry.
        WatchEntry e = watchEntries[size_t(i)];
        e.notes.clear();
        edit(-1, e);
    });
    command(kRemoveId, [this] { removeSelected(); });
    command(kMoveUpId, [this] { move(-1); });
    command(kMoveDownId, [this] { move(1); });
    command(kSeparatorId, [this] {
        appendWatchSeparator();
        list_->SetFocus();
    });
    command(kAddCheatId, [this] {
        const int i = selectionMark();
        if (onlySelected() < 0 || i < 0 || size_t(i) >= watchEntries.size()) return;
        silenceSoundBuffer();
        const WatchEntry& e = watchEntries[size_t(i)];
        const bool separator = e.size == 'S';
        // The cheat dialog takes choice numbers instead of code letters: 'd' with 'u' becomes size
        // 2 and format 1, while 'b' with 's' becomes 0 and 0. A separator has neither and passes
        // -1 for both.
        const int size = separator ? -1 : e.size == 'd' ? 2 : e.size == 'w' ? 1 : 0;
        const int format = separator ? -1 : e.format == 'h' ? 2 : e.format == 'u' ? 1 : 0;
        if (openAddCheatDialog) openAddCheatDialog(e.address, size, format);
    });
    // Up means towards the top of the list, that is, a lower index.
    updown_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { move(-1); });
    updown_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { move(1); });
    for (auto type :
         {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED})
        list_->Bind(type, [this](wxListEvent& e) {
            // Skipping the event afterwards lets the list's own handling continue.
            selectionChanged();
            e.Skip();
        });
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        silenceSoundBuffer();
        // The ticks are read again from appCore each time a menu opens, so a setting changed
        // elsewhere shows correctly.
        menus_->Check(kAutoLoadId, appCore.watchAutoLoad);
        menus_->Check(kSavePositionId, appCore.watchSaveWindowPos);
        e.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        // The position is kept in appCore for this session and written to the preferences on each
        // move, so closing the window has no position to save.
        const wxPoint at = GetPosition();
        appCore.watchWindowX = at.x;
        appCore.watchWindowY = at.y;
        writeIntPreference("RamwX", at.x);
        writeIntPreference("RamwY", at.y);
        e.Skip();
    });
    // This event reaches the frame before the focused control sees the key, so Escape and Return
    // close the window even when the list or a button has the focus. Other keys must be skipped or
    // they would be lost.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE || e.GetKeyCode() == WXK_RETURN)
            shut();
        else
            e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { shut(); });
}

// Destroy() on a top-level window defers the deletion, so the shared pointers are cleared first:
// the model must not call a dying window, and openRamWatch must be able to create a new one
// meanwhile.
void RamWatchWindow::shut() {
    if (shut_) return;
    shut_ = true;
    if (ramWatchView == this) ramWatchView = nullptr;
    if (watchWindow == this) watchWindow = nullptr;
    // Deletes the drop target now, so no file can be dropped on the window while it waits for
    // deletion.
    SetDropTarget(nullptr);
    storeRecentWatchPaths();
    Destroy();
}

RamWatchWindow::~RamWatchWindow() {
    destroying_ = true;
    // Also when the program's end destroys the window without closing it first.
    if (!shut_) storeRecentWatchPaths();
    // The comparison matters because deletion is deferred: a newer window may already be
    // registered by now, and its pointers must stay.
    if (ramWatchView == this) ramWatchView = nullptr;
    if (watchWindow == this) watchWindow = nullptr;
}

// Runs from the constructor and as a callback of the model. Old items are looked up by id first,
// as unused slots have none.
void RamWatchWindow::rebuildRecentMenu() {
    for (int i = 0; i < kRecentWatchFiles; i++)
        if (recent_->FindItem(kFirstRecentId + i)) recent_->Destroy(kFirstRecentId + i);
    const auto& paths = appCore.recentWatchFiles;
    for (size_t i = 0; i < paths.size() && i < size_t(kRecentWatchFiles); i++) {
        // Empty slots are skipped but keep their number: with paths in slots 0 and 2, the ids are
        // 12350 and 12352, so each item still opens the path at its own index.
        if (paths[i].empty()) continue;
        wxString text = wxString::FromUTF8(paths[i]);
        // A single ampersand would be taken as a mnemonic marker and vanish from the shown path.
        text.Replace("&", "&&");
        recent_->Append(kFirstRecentId + int(i), text);
    }
    menus_->Enable(kRecentId, !paths.empty() && !paths.front().empty());
}

void RamWatchWindow::updateCommandStates() {
    // The model derives the states from the number of selected rows; here they are applied to each
    // menu item and its button together. Moving has no push button, so null is passed and the spin
    // button is set separately.
    const RamWatchCommandStates s = ramWatchCommandStates(list_->GetSelectedItemCount());
    const auto set = [this](int id, wxButton* b, bool on) {
        menus_->Enable(id, on);
        if (b) b->Enable(on);
    };
    set(kNewWatchId, newButton_, s.newWatch);
    set(kEditId, editButton_, s.edit);
    set(kRemoveId, removeButton_, s.remove);
    set(kDuplicateId, duplicateButton_, s.duplicate);
    set(kMoveUpId, nullptr, s.move);
    set(kMoveDownId, nullptr, s.move);
    updown_->Enable(s.move);
    addCheatButton_->Enable(s.addCheat);
}

void RamWatchWindow::move(int delta) {
    const int from = selectionMark();
    if (onlySelected() < 0 || from < 0) return;
    // Returns the entry's new row, or the old one when it did not move, in which case the
    // selection stays as it is.
    const int to = moveWatchEntry(from, delta);
    if (to == from) return;
    // The selection and focus follow the entry: if row 3 moves to 2, row 3 is cleared and row 2
    // marked. Repeated presses thus keep moving the same watch.
    list_->SetItemState(from, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->SetItemState(to, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->SetItemCount(int(watchEntries.size()));
    list_->Refresh();
}

void RamWatchWindow::removeSelected() {
    const std::vector<int> rows = selectedRows();
    // Removes from the bottom up, because each removal shifts the rows below it: with rows 1 and 3
    // selected, taking 3 first leaves index 1 valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        removeWatchEntry(*it);
    if (list_->GetItemCount() > 0)
        list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    watchesModified = true;
    list_->SetFocus();
    // Forgets the old count so that the next selection event counts as a change, whatever number
    // it brings.
    lastSelectionCount_ = -1;
    updateCommandStates();
}

// The questions of the watch list, owned by the RAM Watch window when it is open.
class WindowPrompts : public RamWatchPrompts {
public:
    SaveChangesAnswer askSaveChanges() override {
        wxMessageDialog box(promptOwner(), "Save Changes?", "Ram Watch", wxYES_NO | wxCANCEL);
        switch (box.ShowModal()) {
        case wxID_YES: return SaveChangesAnswer::Yes;
        case wxID_NO: return SaveChangesAnswer::No;
        // Closing the box without choosing counts as Cancel, so it is never taken as permission to
        // discard changes.
        default: return SaveChangesAnswer::Cancel;
        }
    }
    std::string askSavePath(const std::string& proposedPath) override {
        const std::string directory = getConfiguredDirectory("watchDir");
        // Only the file name is proposed, since the dialog starts in the configured directory:
        // "lists/a.wch" becomes "a.wch". A path without a slash is used whole, and cancelling
        // returns an empty string.
        const size_t slash = proposedPath.find_last_of('/');
        const std::string name =
            slash == std::string::npos ? proposedPath : proposedPath.substr(slash + 1);
        FileDlg dialog(promptOwner(), name.c_str(), kWatchFilter, 1, "wch", {".wch"},
                       directory.c_str(), "Save Watches", true);
        return dialog.runFileDialog() == 1 ? std::string(dialog.getPathName()) : std::string();
    }
    // On cancel it returns false and leaves the caller's notes untouched; an accepted empty text
    // still returns true.
    bool askNotes(std::string& notes) override {
        wxWindow* owner = promptOwner();
        wxTextEntryDialog prompt(owner, "Enter a name for this RAM address.", "Input Prompt");
        prompt.SetMaxLength(kMaxWatchNotes);
        if (mainWindow) prompt.Move(mainWindow->GetPosition());
        if (prompt.ShowModal() != wxID_OK) return false;
        notes = prompt.GetValue().utf8_string();
        return true;
    }
    void showError(const std::string& text, const std::string& title) override {
        wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), wxOK | wxICON_ERROR,
                     promptOwner());
    }
    bool askOkCancel(const std::string& text, const std::string& title) override {
        wxMessageDialog box(promptOwner(), wxString::FromUTF8(text), wxString::FromUTF8(title),
                            wxOK | wxCANCEL | wxICON_ERROR);
        return box.ShowModal() == wxID_OK;
    }
};

// Static because ramWatchPrompts keeps its address and can be used whether or not a window is
// open.
WindowPrompts windowPrompts;

// Dialogs belong to the watch window while it is open, so they appear above it, and otherwise to
// the main window.
wxWindow* promptOwner() {
    return watchWindow ? static_cast<wxWindow*>(watchWindow) : mainWindow;
}

} // namespace

void installRamWatchPrompts(wxWindow* main) {
    mainWindow = main;
    ramWatchPrompts = &windowPrompts;
}

// Keeps to one window: a second call raises the existing one. watchWindow is assigned only after
// the constructor returns, so a prompt raised during construction belongs to the main window.
void openRamWatch(wxWindow* parent) {
    if (watchWindow) {
        watchWindow->Raise();
        return;
    }
    watchWindow = new RamWatchWindow(parent ? parent : mainWindow);
    watchWindow->Show();
}

bool ramWatchWindowOpen() {
    return watchWindow != nullptr;
}

void closeRamWatchWindow() {
    if (watchWindow) watchWindow->shut();
}

bool dropWatchFile(wxWindow* parent, const std::string& path) {
    // Without a loaded ROM nothing happens: no window opens and false is returned. Otherwise the
    // window is opened first, so that questions asked during the load belong to it.
    if (!romLoaded) return false;
    openRamWatch(parent);
    return loadWatchFile(true, path);
}
