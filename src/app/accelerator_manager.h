#pragma once
// The keyboard shortcuts of the main menu: for every command its name (its path in the menu,
// "\File\Open GBA ROM...") and its list of bindings, the accelerator table the window
// translates keys through, the shortcut texts behind the menu items, and the user's
// bindings stored as the byte block "keyboard" of the preferences.
//
// Block layout, 32-bit little-endian words, one group per command that has a binding:
// header = bindingCount << 16 | commandId, then per binding
// kind << 24 | modifiers << 16 | virtualKey with kind 1 locked, 2 unlocked.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/menu_template.h"
#include "gba/types.h"

// Accelerator flag bits; 0x01 marks a virtual-key entry (0x02 passes through untouched).
constexpr u8 kAccelVirtualKey = 0x01, kModShift = 0x04, kModCtrl = 0x08, kModAlt = 0x10;
constexpr u8 kModifierMask = kModShift | kModCtrl | kModAlt;

// One row of an accelerator table.
struct AcceleratorEntry {
    u8 flags;
    u16 key;
    u16 command;
};

// The built-in bindings, in table order.
const std::vector<AcceleratorEntry>& defaultAcceleratorTable();

struct AccelBinding {
    u8 modifiers = kAccelVirtualKey;
    u16 virtualKey = 0;
    // Survives restoreBindings and cannot be deleted in the editor; only a stored binding
    // of kind 1 is locked.
    bool locked = false;

    // "Ctrl+O", "Alt+Shift+F1", "Escape"; a key without a name shows the modifiers only.
    std::string shortcutText() const;
    bool operator==(const AccelBinding&) const = default;
};

struct AccelCommand {
    u16 commandId = 0;
    std::string name;
    std::vector<AccelBinding> bindings; // the first is the one the menu shows

    void copyFrom(const AccelCommand& other) { *this = other; }
    void removeUnlockedBindings();
    // Appends an unlocked binding.
    void addBinding(u8 modifiers, u16 virtualKey);
};

class AcceleratorManager {
public:
    // Registers every command item of the menu tree; names are prefix + "\" + text with
    // '&' removed and the text cut at its last tab, popups extending the prefix.
    void registerMenuCommands(const std::vector<MenuNode>& menu, const std::string& prefix);
    // "Minimize" 40250 and "Maximize" 40222, which have no menu item.
    void registerExtraCommands();
    // Adds the current table's entries for the command; true when the last matching entry
    // was added.
    bool addBindingsFromAcceleratorTable(u16 id, const std::string& name);
    // A command without bindings, unless the name is taken; always false.
    bool registerCommand(u16 id, const std::string& name);
    // Copies the unlocked bindings as the defaults, once; false when already taken.
    bool snapshotDefaultBindings();

    // Reads the stored block "keyboard" and replaces the unlocked bindings with it, then
    // rebuilds; false, changing nothing, when no block can be read.
    bool restoreBindings();
    // The same from block bytes (a count that is not a multiple of 4 drops the tail).
    void restoreBindingsFromBlock(const std::vector<u8>& block);
    // Writes every binding as the block "keyboard"; true.
    bool storeBindings();
    std::vector<u8> encodeBindings() const;

    // The accelerator table from every binding; then the shortcut texts are rewritten
    // (the shortcutsChanged hook). True.
    bool rebuildAcceleratorTable();
    void removeAllCommands();
    // A deep copy of another manager (the accelerator editor's working copies).
    AcceleratorManager& assignAcceleratorManager(const AcceleratorManager& source);

    void setAcceleratorTable(std::vector<AcceleratorEntry> table) { table_ = std::move(table); }
    const std::vector<AcceleratorEntry>& acceleratorTable() const { return table_; }

    AccelCommand* findCommand(u16 id);
    const AccelCommand* findCommand(u16 id) const;
    // -1 when no command has the name.
    int commandIdOfName(const std::string& name) const;
    // By id; the stored block lists them in this order.
    const std::map<u16, AccelCommand>& commands() const { return commandsById_; }
    const std::map<u16, AccelCommand>& defaults() const { return defaultsById_; }
    bool defaultsTaken() const { return defaultsTaken_; }

    // The text of the command's first binding; empty without one.
    std::string shortcutText(u16 id) const;
    // The command a key with these Shift/Ctrl/Alt states runs through the table (the first
    // matching entry), or 0.
    int translateKey(u16 virtualKey, u8 modifiers) const;
    // Commands bound to a modifier alone whose flags hold the pressed modifier's flag
    // (virtual key 16, 17 or 18), in table order.
    std::vector<u16> modifierOnlyCommands(u16 modifierKey) const;

    // Runs after every rebuild: the window rewrites its menu's shortcut texts.
    std::function<void()> shortcutsChanged;

private:
    std::map<std::string, u16> commandIdsByName_;
    std::map<u16, AccelCommand> commandsById_;
    std::map<u16, AccelCommand> defaultsById_;
    bool defaultsTaken_ = false;
    std::vector<AcceleratorEntry> table_;
};

// The application's one manager.
extern AcceleratorManager acceleratorManager;

// Start-up: the built-in table, the menu's commands, the extra commands, the defaults, the
// stored bindings (unless told not to) and the first table, in that order; a second call
// starts over. The shortcutsChanged hook does not run for it.
void startAcceleratorManager(const std::vector<MenuNode>& menu, bool readStoredBindings = true);
// The item text cut at its first tab, with a tab and the command's shortcut text appended
// when it has a binding.
std::string menuItemTextWithShortcut(const AcceleratorManager& manager, const std::string& text,
                                     u16 id);
