#pragma once
// The accelerator editor's rules: the command tree built from the menu, a working copy of
// the application's bindings that Insert, Delete and Replace change, the copy that Apply
// and OK hand back, and the automatic commit of a captured key after a time-out. The wx
// dialog shows these and feeds them the user's choices.

#include <string>
#include <vector>

#include "app/accelerator_manager.h"
#include "app/key_capture.h"
#include "app/menu_template.h"
#include "gba/types.h"

struct AccelTreeNode {
    std::string text;
    int commandId = -1; // -1 for a popup
    std::vector<AccelTreeNode> children;
};

class AccelEditorModel {
public:
    // The copies are taken now; the source is not read again.
    AccelEditorModel(const AcceleratorManager& source, const std::vector<MenuNode>& menu);

    // The menu's popups and commands, then the commands without an item at the root.
    const std::vector<AccelTreeNode>& tree() const { return tree_; }
    void rebuildTree();
    // The commands of the tree in insertion order (the order conflicts are looked up in).
    const std::vector<u16>& commandOrder() const { return commandOrder_; }

    // The command bound to the combination (also the one being edited): its name, or empty
    // when the combination is free. Nothing captured counts as taken, with no name.
    bool isCombinationTaken(const KeyCombination* combination, std::string& owner) const;
    // Inserts the combination into the command's list at the index (clamped); the index
    // inserted at, or -1 when the combination is taken or the command unknown.
    int insertBinding(u16 id, const KeyCombination* combination, int index, std::string& owner);
    // Removes the bindings at the selected indices (any order), except locked ones, which
    // stay selected in `keptLocked` and are each reported. Returns the error texts.
    std::vector<std::string> removeBindings(u16 id, const std::vector<int>& selected,
                                            std::vector<int>& keptLocked);
    // Apply and OK: the result becomes the working copy.
    void apply() { resultCopy.assignAcceleratorManager(workingCopy); }

    // The commit timer (50 ms ticks). Returns true when the time-out is reached and the
    // captured key is to be committed (Insert in insert mode, else Replace).
    void restartCommit();
    bool tickCommit();
    int progressPosition() const { return progressPosition_; }
    u32 progressColour() const { return progressColour_; } // 0xRRGGBB

    AcceleratorManager workingCopy, resultCopy;
    int commitTimeoutMs = 1000; // 0: captured keys are never committed on their own
    int commitElapsedMs = 0;
    bool insertMode = false;
    bool modified = false;

private:
    std::vector<MenuNode> menu_;
    std::vector<AccelTreeNode> tree_;
    std::vector<u16> commandOrder_;
    int progressPosition_ = 0;
    u32 progressColour_ = 0x8000FF;
};

// The error box text of command 1163 (resetting every binding), which the editor only
// explains.
extern const char* const kAccelResetNotImplemented;
