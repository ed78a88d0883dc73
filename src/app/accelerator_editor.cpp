/*
 * Holds the state behind editing key bindings: two copies of the manager, a tree of commands and a
 * commit countdown. Edits go to workingCopy, and resultCopy changes only through apply(), so edits
 * that are not applied never reach the result. rebuildTree fills the tree and commandOrder_
 * together, and conflict lookups walk commandOrder_, so a command absent from it cannot be
 * reported as an owner. The countdown is separate: restartCommit resets it and each tickCommit
 * call advances it.
 */
#include "app/accelerator_editor.h"

#include <algorithm>

namespace {

// tickCommit adds this per call and reads no clock, so the timer that drives it has to fire at
// this interval.
constexpr int kCommitTickMs = 50;
constexpr u32 kCommitStartColour = 0x8000FF, kCommitDoneColour = 0xFFFF00;

// For a command, "&Open\tCtrl+O" becomes "Open": the shortcut after the last tab goes, then the
// mnemonic marks. Popups keep text after a tab.
std::string treeText(const std::string& text, bool cutAtTab) {
    std::string t = text;
    if (cutAtTab)
        if (const size_t tab = t.rfind('\t'); tab != std::string::npos) t.resize(tab);
    std::erase(t, '&');
    return t;
}

void addNodes(const std::vector<MenuNode>& menu, std::vector<AccelTreeNode>& out,
              std::vector<u16>& order) {
    for (const MenuNode& n : menu) {
        if (n.kind == MenuNode::Separator) continue;
        if (n.kind == MenuNode::Popup) {
            AccelTreeNode popup{treeText(n.text, false), -1, {}};
            // The recursion shares `order`, so ids are gathered depth first, in the order the tree
            // shows them from top to bottom.
            addNodes(n.children, popup.children, order);
            // Ids outside 1 to 65535 are left out, since they would not survive the cast to u16.
            out.push_back(std::move(popup));
        } else if (n.id > 0 && n.id <= 0xFFFF) {
            out.push_back({treeText(n.text, true), n.id, {}});
            order.push_back(u16(n.id));
        }
    }
}

u8 modifiersOf(const KeyCombination& c) {
    return u8(kAccelVirtualKey | (c.ctrl ? kModCtrl : 0) | (c.alt ? kModAlt : 0) |
              (c.shift ? kModShift : 0));
}

} // namespace

const char* const kAccelResetNotImplemented =
    "Resetting all accelerators is not implemented. To get the built-in keys back, close "
    "the program, delete the line that starts with \"keyboard\" from \"zub.ini\" and start "
    "it again.";

AccelEditorModel::AccelEditorModel(const AcceleratorManager& source,
                                   const std::vector<MenuNode>& menu)
    : menu_(menu) {
    // The working copy must be filled before rebuildTree, which reads its commands. Until apply()
    // runs, the result therefore equals the source.
    workingCopy.assignAcceleratorManager(source);
    resultCopy.assignAcceleratorManager(workingCopy);
    rebuildTree();
}

void AccelEditorModel::rebuildTree() {
    tree_.clear();
    commandOrder_.clear();
    addNodes(menu_, tree_, commandOrder_);
    // Names starting with a backslash are skipped, so the root gains only the other commands,
    // after the menu's own nodes.
    for (const auto& [id, command] : workingCopy.commands())
        if (command.name.empty() || command.name[0] != '\\') {
            tree_.push_back({command.name, id, {}});
            commandOrder_.push_back(id);
        }
}

bool AccelEditorModel::isCombinationTaken(const KeyCombination* c, std::string& owner) const {
    owner.clear();
    if (!c || (!c->key && !c->ctrl && !c->alt && !c->shift)) return true;
    // The mask drops the kAccelVirtualKey flag that modifiersOf adds, leaving just the modifier
    // keys to compare.
    const u8 wanted = modifiersOf(*c) & kModifierMask;
    for (u16 id : commandOrder_) {
        const AccelCommand* command = workingCopy.findCommand(id);
        if (!command) continue;
        for (const AccelBinding& b : command->bindings)
            if ((b.modifiers & kModifierMask) == wanted && b.virtualKey == c->key) {
                owner = command->name;
                return true;
            }
    }
    return false;
}

int AccelEditorModel::insertBinding(u16 id, const KeyCombination* c, int index,
                                    std::string& owner) {
    // This must come first: a null combination counts as taken, so the dereferences below are
    // never reached with one.
    if (isCombinationTaken(c, owner)) return -1;
    AccelCommand* command = workingCopy.findCommand(id);
    if (!command) return -1;
    // With three bindings, index -1 inserts at 0 and index 99 appends at 3.
    const int at = std::clamp(index, 0, int(command->bindings.size()));
    command->bindings.insert(command->bindings.begin() + at, {modifiersOf(*c), c->key, false});
    modified = true;
    return at;
}

std::vector<std::string> AccelEditorModel::removeBindings(u16 id, const std::vector<int>& selected,
                                                          std::vector<int>& keptLocked) {
    std::vector<std::string> errors;
    keptLocked.clear();
    AccelCommand* command = workingCopy.findCommand(id);
    if (!command) {
        errors.push_back("internal error (AccelEditor::Remove : Lookup failed)");
        return errors;
    }
    std::vector<int> order = selected;
    std::sort(order.begin(), order.end());
    // A repeated index would otherwise erase a second binding, the one that had moved into the
    // freed place.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // From the end, so the indices still to come keep their places.
    std::vector<int> removed;
    for (auto i = order.rbegin(); i != order.rend(); ++i) {
        if (*i < 0 || *i >= int(command->bindings.size())) {
            errors.push_back("internal error (AccelEditor::Remove : pAccel unavailable)");
            continue;
        }
        const AccelBinding& b = command->bindings[size_t(*i)];
        if (b.locked) {
            errors.push_back("Unable to remove this locked accelerator: " + b.shortcutText());
            keptLocked.push_back(*i);
            continue;
        }
        command->bindings.erase(command->bindings.begin() + *i);
        removed.push_back(*i);
        modified = true;
    }
    // The kept ones moved up by the removed ones before them.
    for (int& k : keptLocked) {
        const int before = k;
        k -= int(std::count_if(removed.begin(), removed.end(), [&](int r) { return r < before; }));
    }
    std::sort(keptLocked.begin(), keptLocked.end());
    return errors;
}

void AccelEditorModel::restartCommit() {
    commitElapsedMs = 0;
    progressPosition_ = 0;
    progressColour_ = kCommitStartColour;
}

// Once the time-out is reached, further calls keep returning true until restartCommit. A time-out
// of zero or less leaves the progress as it is.
bool AccelEditorModel::tickCommit() {
    if (commitTimeoutMs <= 0) return false;
    commitElapsedMs += kCommitTickMs;
    if (commitElapsedMs < commitTimeoutMs) {
        // f runs from 0 towards 255, so the colour blends from the start to the done constant. At
        // 500 of 1000 ms, f is 127 and the colour is 0xBF7F80.
        const u32 f = u32(commitElapsedMs * 255 / commitTimeoutMs);
        progressColour_ = ((f / 2 + 128) << 16) | (f << 8) | (255 - f);
        progressPosition_ = commitElapsedMs;
        return false;
    }
    progressPosition_ = commitTimeoutMs;
    progressColour_ = kCommitDoneColour;
    return true;
}
