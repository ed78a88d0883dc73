/*
 * Runs the accelerator editor over a model that holds a working copy of the bindings. Choosing a
 * command in the tree fills the key list; the key box captures a combination, shows who has it and
 * starts the commit timer, which ends in an insert or a replace according to the model's
 * insertMode. Edits reach the manager in two steps: Apply or OK puts them into the model's result,
 * and run hands that result on after the dialog has closed.
 */
#include "app/dialogs/AccelEditor.h"

#include <algorithm>
#include <functional>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/KeyEventCodes.h"
#include "services/shell_services.h"

namespace {

enum {
    kIdTree = 1159,
    kIdKeys = 1161,
    kIdInsert = 1162,
    kIdReset = 1163,
    kIdKeyBox = 1164,
    kIdAssigned = 1167,
    kIdApply = 1368,
    kIdReplace = 1370,
    kIdProgress = 1372,
    kIdTimeout = 1373,
    kIdDelete = 1062,
};
constexpr int kCommitTickMs = 50;

// Ties a command id to a tree item. The tree control owns the object and deletes it with the item.
class CommandData : public wxTreeItemData {
public:
    explicit CommandData(int id) : id(id) {}
    int id;
};

// Copies the model's nodes depth first, children under their parent. A node with a negative
// commandId gets no item data, and selectedCommand then returns -1 for it.
void addTreeNodes(wxTreeCtrl* tree, wxTreeItemId parent, const std::vector<AccelTreeNode>& nodes) {
    for (const AccelTreeNode& n : nodes) {
        const wxTreeItemId item =
            tree->AppendItem(parent, wxString::FromUTF8(n.text), -1, -1,
                             n.commandId >= 0 ? new CommandData(n.commandId) : nullptr);
        addTreeNodes(tree, item, n.children);
    }
}

// The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0.
wxColour colourOf(u32 rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

// ---- KeyboardEdit

KeyboardEdit::KeyboardEdit(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(200, -1)) {
    Bind(wxEVT_KEY_UP, &KeyboardEdit::onKeyUp, this);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { takeKeyDown(e); });
    Bind(wxEVT_CHAR, [](wxKeyEvent&) {}); // typing never edits the text
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        capture_.focusGained();
        // Deferred until the focus event is done, because the native control may still set its
        // caret then and undo a selection made here.
        CallAfter([this] { SelectAll(); });
        e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        capture_.focusLost();
        e.Skip();
    });
}

// Brings the box in line with the capture. A pending refresh counts as a change even when the text
// is the same, so onChange runs then too. ChangeValue is used because it sends no text event.
bool KeyboardEdit::showText() {
    const wxString text = wxString::FromUTF8(capture_.keyText());
    if (!capture_.takeTextRefresh() && text == GetValue()) return false;
    ChangeValue(text);
    if (onChange) onChange();
    return true;
}

bool KeyboardEdit::takeKeyDown(const wxKeyEvent& event) {
    // A code of 0 is not handed to the capture, but the shown text is still compared.
    if (const u16 vk = virtualKeyOfKeyEvent(event)) capture_.keyDown(vk);
    return showText();
}

void KeyboardEdit::onKeyUp(wxKeyEvent& event) {
    if (const u16 vk = virtualKeyOfKeyEvent(event)) capture_.keyUp(vk);
    showText();
}

// Does not call onChange, so clearing the box starts no commit countdown.
void KeyboardEdit::resetKeyCombination() {
    capture_.resetKeyCombination();
    if (!GetValue().empty()) ChangeValue("");
}

// ---- AccelEditor

AccelEditor::AccelEditor(wxWindow* parent, const std::vector<MenuNode>& menu,
                         const AcceleratorManager& manager)
    : wxDialog(parent, wxID_ANY, "Accelerator Editor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(manager, menu), timer_(this) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Commands:"), 0, wxBOTTOM, 4);
    tree_ = new wxTreeCtrl(this, kIdTree, wxDefaultPosition, wxSize(300, 360),
                           wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
    left->Add(tree_, 1, wxEXPAND);
    columns->Add(left, 1, wxEXPAND | wxALL, 8);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, 1183, "Current Keys:"), 0, wxBOTTOM, 4);
    keys_ = new wxListBox(this, kIdKeys, wxDefaultPosition, wxSize(200, 120), 0, nullptr,
                          wxLB_EXTENDED);
    right->Add(keys_, 1, wxEXPAND);
    auto* edits = new wxBoxSizer(wxHORIZONTAL);
    insert_ = new wxButton(this, kIdInsert, "&Insert");
    delete_ = new wxButton(this, kIdDelete, "&Delete");
    replace_ = new wxButton(this, kIdReplace, "&Replace");
    edits->Add(insert_, 0, wxRIGHT, 4);
    edits->Add(delete_, 0, wxRIGHT, 4);
    edits->Add(replace_);
    right->Add(edits, 0, wxTOP, 6);
    right->Add(new wxStaticText(this, 1185, "Enter new accelerator:"), 0, wxTOP, 10);
    keyBox_ = new KeyboardEdit(this, kIdKeyBox);
    right->Add(keyBox_, 0, wxEXPAND | wxTOP, 4);
    // The range of 1000 stands until a capture with a timeout sets its own in onCaptureChanged.
    progress_ = new wxGauge(this, kIdProgress, 1000, wxDefaultPosition, wxSize(200, 8));
    right->Add(progress_, 0, wxEXPAND | wxTOP, 2);
    right->Add(new wxStaticText(this, 1184, "Already assigned to:"), 0, wxTOP, 8);
    assigned_ = new wxStaticText(this, kIdAssigned, "");
    right->Add(assigned_, 0, wxEXPAND | wxTOP, 2);
    auto* timeout = new wxBoxSizer(wxHORIZONTAL);
    timeout->Add(new wxStaticText(this, 1186, "Kill focus on timeout:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    timeoutBox_ = new wxTextCtrl(this, kIdTimeout, "", wxDefaultPosition, wxSize(60, -1));
    timeout->Add(timeoutBox_, 0, wxRIGHT, 4);
    timeout->Add(new wxStaticText(this, 1375, "(0 to disable, millisec)"), 0,
                 wxALIGN_CENTER_VERTICAL);
    right->Add(timeout, 0, wxTOP, 8);
    columns->Add(right, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 8);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(columns, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxRIGHT, 4);
    apply_ = new wxButton(this, kIdApply, "&Apply");
    buttons->Add(apply_);
    column->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);

    buildTree();
    timeoutBox_->ChangeValue(wxString::Format("%d", model_.commitTimeoutMs));
    progress_->SetValue(0);
    apply_->Disable();
    insert_->Disable();
    updateButtons();

    // Bound after buildTree has filled the tree, so events sent while it fills do not run
    // onTreeSelection.
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &AccelEditor::onTreeSelection, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onInsert(); }, kIdInsert);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onDelete(); }, kIdDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onReplace(); }, kIdReplace);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onApply(); }, kIdApply);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // OK applies first, so that run finds the last edits in the model's result.
            onApply();
            EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            showErrorBox(0, "%s", kAccelResetNotImplemented);
            buildTree();
        },
        kIdReset);
    keys_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { updateButtons(); });
    keys_->Bind(wxEVT_KEY_UP, &AccelEditor::onListKeyUp, this);
    keys_->Bind(wxEVT_LEFT_DCLICK, &AccelEditor::onListDoubleClick, this);
    keyBox_->onChange = [this] { onCaptureChanged(); };
    // Leaving the box cancels a running countdown, so a captured key is not assigned after the
    // user has moved on. Skip lets the handler from KeyboardEdit's constructor run as well;
    // without it the capture would not learn that the focus is gone.
    keyBox_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        stopCommit();
        e.Skip();
    });
    timeoutBox_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        readTimeout();
        e.Skip();
    });
    timeoutBox_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        CallAfter([this] { timeoutBox_->SelectAll(); });
        e.Skip();
    });
    Bind(wxEVT_TIMER, &AccelEditor::onTimer, this);
    Bind(wxEVT_CHAR_HOOK, &AccelEditor::onCharHook, this);
    CentreOnParent();
}

AccelEditor::~AccelEditor() {
    // No tick may arrive once the controls are gone, since onTimer uses the gauge, the list and
    // the tree.
    timer_.Stop();
    // The controls lose the focus as they go, and their handlers use the members.
    DestroyChildren();
}

bool AccelEditor::run(wxWindow* parent, const std::vector<MenuNode>& menu,
                      AcceleratorManager& manager) {
    AccelEditor editor(parent, menu, manager);
    editor.ShowModal();
    // Whatever closed the dialog: the state of the last Apply (or OK) counts.
    if (!editor.model_.modified) return false;
    // The bindings go in first: the table and the stored set have to follow from the new ones.
    manager.assignAcceleratorManager(editor.model_.resultCopy);
    manager.rebuildAcceleratorTable();
    manager.storeBindings();
    return true;
}

void AccelEditor::buildTree() {
    tree_->DeleteAllItems();
    assigned_->SetLabel("");
    model_.rebuildTree();
    // The tree control needs a single root, so a hidden one holds the model's top nodes.
    const wxTreeItemId root = tree_->AddRoot("");
    addTreeNodes(tree_, root, model_.tree());
}

// Returns -1 both with nothing selected and for an item without a command. Callers must test for
// that before they narrow the id to u16, where -1 would turn into 65535.
int AccelEditor::selectedCommand() const {
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk()) return -1;
    const auto* data = dynamic_cast<CommandData*>(tree_->GetItemData(item));
    return data ? data->id : -1;
}

std::vector<int> AccelEditor::selectedKeys() const {
    wxArrayInt selections;
    keys_->GetSelections(selections);
    return std::vector<int>(selections.begin(), selections.end());
}

// Refills the list for the selected command and marks the row given by select. A row of -1 or one
// past the end marks nothing, so fillKeys(0) also works for a command without keys.
void AccelEditor::fillKeys(int select) {
    keys_->Clear();
    const int id = selectedCommand();
    // Read from the working copy, so the list shows edits that have not been applied yet.
    const AccelCommand* command = id >= 0 ? model_.workingCopy.findCommand(u16(id)) : nullptr;
    if (!command) {
        insert_->Disable();
        keys_->Disable();
        updateButtons();
        return;
    }
    // Rows follow the order of the bindings, so a row number serves as the index handed to
    // insertBinding and removeBindings.
    for (const AccelBinding& b : command->bindings)
        keys_->Append(wxString::FromUTF8(b.shortcutText()));
    if (select >= 0 && select < int(keys_->GetCount())) keys_->SetSelection(select);
    insert_->Enable();
    keys_->Enable();
    updateButtons();
}

// Changing the list's selection from code sends no event, so the methods that do it call this
// themselves.
void AccelEditor::updateButtons() {
    const bool any = !selectedKeys().empty();
    delete_->Enable(any);
    replace_->Enable(any);
}

void AccelEditor::onTreeSelection(wxTreeEvent&) {
    fillKeys(0);
}

// Offers the captured combination to the model, with the first selected row as the place, or row 0
// when none is selected. A combination that is taken only shows its owner and changes nothing.
void AccelEditor::onInsert() {
    KeyCombination c;
    const bool has = keyBox_->capture().getKeyCombination(c);
    std::string owner;
    if (model_.isCombinationTaken(has ? &c : nullptr, owner)) {
        assigned_->SetLabel(wxString::FromUTF8(owner));
        return;
    }
    const int id = selectedCommand();
    if (id < 0) return;
    const std::vector<int> selected = selectedKeys();
    const int at =
        model_.insertBinding(u16(id), &c, selected.empty() ? 0 : selected.front(), owner);
    // A negative place means that nothing was inserted; the list and the Apply button stay as they
    // are.
    if (at < 0) return;
    fillKeys(-1);
    keys_->DeselectAll();
    keys_->SetSelection(at);
    updateButtons();
    apply_->Enable();
}

void AccelEditor::onDelete() {
    const int id = selectedCommand();
    const std::vector<int> selected = selectedKeys();
    if (id < 0 || selected.empty()) return;
    std::vector<int> kept;
    const std::vector<std::string> errors = model_.removeBindings(u16(id), selected, kept);
    for (const std::string& e : errors)
        showErrorBox(0, "%s", e.c_str());
    // The locked ones are deselected; else the item now at the first place is selected.
    fillKeys(-1);
    // Deleting rows 1 and 2 of four leaves two, and min(1, 1) selects row 1. Deleting the last of
    // three gives min(2, 1), again row 1. An empty list is left out because it would give row -1.
    if (kept.empty() && !keys_->IsEmpty())
        keys_->SetSelection(std::min(selected.front(), int(keys_->GetCount()) - 1));
    updateButtons();
    if (model_.modified) apply_->Enable();
}

// A replace is a delete followed by an insert. The conflict is tested before the delete, so a
// taken combination does not cost the user the selected key. When row 1 of three is deleted,
// onDelete leaves row 1 selected and onInsert passes it on as the place. With no key selected, the
// delete does nothing and the insert remains.
void AccelEditor::onReplace() {
    KeyCombination c;
    const bool has = keyBox_->capture().getKeyCombination(c);
    std::string owner;
    if (model_.isCombinationTaken(has ? &c : nullptr, owner)) {
        assigned_->SetLabel(wxString::FromUTF8(owner));
        return;
    }
    onDelete();
    onInsert();
}

void AccelEditor::onApply() {
    model_.apply();
    apply_->Disable();
}

// Starts the countdown over for each new combination. While the capture holds none, it returns at
// once and leaves a running countdown alone.
void AccelEditor::onCaptureChanged() {
    if (!keyBox_->capture().hasKeyCombination()) return;
    timer_.Stop();
    model_.restartCommit();
    progress_->SetValue(0);
    progress_->SetForegroundColour(colourOf(model_.progressColour()));
    KeyCombination c;
    keyBox_->capture().getKeyCombination(c);
    std::string owner;
    // This only informs the user; onInsert and onReplace test again before they change the model.
    model_.isCombinationTaken(&c, owner);
    assigned_->SetLabel(wxString::FromUTF8(owner));
    // A timeout of 0 means no automatic commit: the combination waits for Insert or Replace.
    if (model_.commitTimeoutMs != 0) {
        progress_->SetRange(std::max(1, model_.commitTimeoutMs));
        timer_.Start(kCommitTickMs);
    }
}

void AccelEditor::onTimer(wxTimerEvent&) {
    const bool commit = model_.tickCommit();
    // A late tick can carry the position past the gauge's range, so it is clamped.
    progress_->SetValue(std::min(model_.progressPosition(), progress_->GetRange()));
    progress_->SetForegroundColour(colourOf(model_.progressColour()));
    if (!commit) return;
    // Stopped before the edit, so that a message box raised by onDelete cannot let another tick
    // commit again.
    timer_.Stop();
    if (model_.insertMode)
        onInsert();
    else
        onReplace();
    // Moving the focus away also runs the key box's focus handler, where stopCommit clears the
    // gauge. The list is disabled when no command is selected and cannot take the focus then, so
    // the tree gets it.
    if (keys_->IsEnabled())
        keys_->SetFocus();
    else
        tree_->SetFocus();
}

void AccelEditor::stopCommit() {
    timer_.Stop();
    model_.restartCommit();
    progress_->SetValue(0);
    progress_->SetForegroundColour(colourOf(model_.progressColour()));
}

// Text that is not a number counts as 0, which turns the automatic commit off. Other values are
// held between 0 and ten minutes: -5 becomes 0 and 700000 becomes 600000.
void AccelEditor::readTimeout() {
    long value = 0;
    if (!timeoutBox_->GetValue().ToLong(&value)) value = 0;
    model_.commitTimeoutMs = int(std::clamp(value, 0L, 600000L));
    model_.insertMode = false;
}

// Sees each key before the focused control and before the dialog's own handling of Escape and
// Enter. A return without Skip uses the key up; whatever falls through to the end goes its normal
// way.
void AccelEditor::onCharHook(wxKeyEvent& event) {
    wxWindow* focus = FindFocus();
    if (focus == keyBox_) {
        // Every key goes to the capture box, Escape, Enter and Tab too.
        keyBox_->takeKeyDown(event);
        // Without Skip no key-down event follows for the box, so the capture does not get the same
        // press twice.
        return;
    }
    const int k = event.GetKeyCode();
    if (focus == keys_) {
        switch (k) {
        case WXK_BACK:
        case WXK_DELETE: onDelete(); return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_INSERT: return; // acted on when released
        // Clears the selection instead of closing the dialog.
        case WXK_ESCAPE:
            keys_->DeselectAll();
            updateButtons();
            return;
        case WXK_LEFT:
        case WXK_F6: tree_->SetFocus(); return;
        default: break;
        }
    } else if (focus == tree_) {
        const wxTreeItemId item = tree_->GetSelection();
        // Right moves on to the list only from an item without children, so that it still opens
        // branches.
        if (k == WXK_F6 || (k == WXK_RIGHT && item.IsOk() && !tree_->ItemHasChildren(item))) {
            keys_->SetFocus();
            return;
        }
    }
    event.Skip();
}

// Acts on the release because, with the focus moved on the press, the release of this same key
// would land in the capture box. Insert asks for a new key, Enter for a replacement.
void AccelEditor::onListKeyUp(wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    if (k == WXK_RETURN || k == WXK_NUMPAD_ENTER || k == WXK_INSERT) {
        model_.insertMode = k == WXK_INSERT;
        keyBox_->SetFocus();
        return;
    }
    event.Skip();
}

void AccelEditor::onListDoubleClick(wxMouseEvent& event) {
    // On an empty place of the list the captured key will be inserted, on a key it will
    // replace that key.
    const int hit = keys_->HitTest(event.GetPosition());
    // With the selection gone, onInsert passes row 0 as the place.
    if (hit == wxNOT_FOUND) keys_->DeselectAll();
    model_.insertMode = hit == wxNOT_FOUND;
    keyBox_->SetFocus();
}
