/*
 * Turns a table of key rows into bindings per command, lets stored bindings replace them, and
 * flattens the result back into the table that key presses are looked up in. Menu items are
 * matched to rows by command id. commandsById_ holds the bindings in force and
 * rebuildAcceleratorTable derives table_ from it, so an edited binding reaches translateKey after
 * a rebuild and the preferences after storeBindings. Registration must come first, because
 * restoring fills in known commands and creates none, and the defaults must be copied before
 * stored bindings are read.
 */
#include "app/accelerator_manager.h"

#include <algorithm>

#include "app/ProfileFile.h"
#include "app/command_ids.h"
#include "app/drivers/KeyCodes.h"
#include "app/preferences.h"

AcceleratorManager acceleratorManager; // not saved: rebuilt at start-up, stored as "keyboard"

namespace {

constexpr u8 V = kAccelVirtualKey, S = kModShift, C = kModCtrl;
constexpr u8 kKindLocked = 1, kKindUnlocked = 2;
// Far more than the menu's commands can hold; a larger count is a damaged line.
constexpr int kLargestBlock = 1 << 20;

std::vector<AcceleratorEntry> makeDefaultTable() {
    using namespace cmd;
    // Row order matters: a command's rows become its bindings in this order, and the first is the
    // one its shortcut text comes from. Pause therefore shows the Ctrl row with 'P' and not the
    // 0x13 row.
    std::vector<AcceleratorEntry> t = {
        {V | C, 'O', OpenGbaRom},
        {V | C, 'G', OpenGbxRom},
        {V | C, 'P', Pause},
        {V, 0x13, Pause},
        {V | C, 'N', FrameAdvance},
        {V, 220, FrameAdvance},
        {V | C, 'B', Rewind},
        {V | C, 'R', Reset},
        {V | C, 'X', Exit},
        {V, 27, FullScreenHideMenu},
        {V, 190, FrameCounter},
        {V, 188, InputDisplay},
        {V | S, 'R', WatchFromBeginning},
        {V | S, '8', MovieReadOnly},
        {V, 221, FrameSearch},
        {V, 219, FrameSearchPrevious},
        {V, 'L', FrameSearchEnd},
        {V | C, 'C', OldCheatSearch},
        {V | C, 'L', LoadCurrentSlot},
        {V | C, 'S', SaveCurrentSlot},
        {V | C | S, 'L', LoadStateFromFile},
        {V | C | S, 'S', SaveStateToFile},
    };
    // Each pass relies on the ids of a group being consecutive: i = 2 binds 0x72 to RecentRom1 +
    // 2, LoadSlot1 + 2 and SaveSlot1 + 2, and '3' to SelectSlot1 + 2. The tenth slot takes '0',
    // since '1' + 9 would be ':'.
    for (u16 i = 0; i < 10; i++) {
        t.push_back({V | C, u16(0x70 + i), u16(RecentRom1 + i)});            // Ctrl+F1-F10
        t.push_back({V, u16(0x70 + i), u16(LoadSlot1 + i)});                 // F1-F10
        t.push_back({V | S, u16(0x70 + i), u16(SaveSlot1 + i)});             // Shift+F1-F10
        t.push_back({V, u16(i == 9 ? '0' : '1' + i), u16(SelectSlot1 + i)}); // 1-9, 0
    }
    return t;
}

struct ExtraCommand {
    const char* name;
    u16 id;
};
constexpr ExtraCommand kExtraCommands[] = {{"Minimize", cmd::Minimize},
                                           {"Maximize", cmd::Maximize}};

struct ModifierName {
    u8 flag;
    const char* name;
};
constexpr ModifierName kModifierNames[] = {
    {kModCtrl, "Ctrl"}, {kModAlt, "Alt"}, {kModShift, "Shift"}};

std::string withoutAmpersands(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

void putWord(std::vector<u8>& out, u32 w) {
    for (int i = 0; i < 4; i++)
        out.push_back(u8(w >> (8 * i)));
}

// A stored binding the program can act on: a named key, or a modifier alone.
bool isUsableBinding(u8 modifiers, u16 key) {
    // Flag bits other than 0x01, 0x02 and the three modifiers make the word unusable, as does key
    // 0 with no modifier.
    if (modifiers & ~(kModifierMask | kAccelVirtualKey | 0x02)) return false;
    if (key == 0) return (modifiers & kModifierMask) != 0;
    return virtualKeyName(key) != nullptr;
}

} // namespace

const std::vector<AcceleratorEntry>& defaultAcceleratorTable() {
    static const std::vector<AcceleratorEntry> table = makeDefaultTable();
    return table;
}

std::string AccelBinding::shortcutText() const {
    std::string text;
    for (const ModifierName& m : kModifierNames)
        if (modifiers & m.flag) {
            text += m.name;
            if (virtualKey) text += '+';
        }
    if (virtualKey)
        if (const char* name = virtualKeyName(virtualKey)) text += name;
    return text;
}

void AccelCommand::removeUnlockedBindings() {
    std::erase_if(bindings, [](const AccelBinding& b) { return !b.locked; });
}

void AccelCommand::addBinding(u8 modifiers, u16 virtualKey) {
    bindings.push_back({modifiers, virtualKey, false});
}

void AcceleratorManager::registerMenuCommands(const std::vector<MenuNode>& menu,
                                              const std::string& prefix) {
    for (const MenuNode& node : menu) {
        if (node.kind == MenuNode::Separator) continue;
        if (node.kind == MenuNode::Popup) {
            registerMenuCommands(node.children, prefix + "\\" + withoutAmpersands(node.text));
            continue;
        }
        // Ids are stored in 16 bits, so 65537 would turn into 1; 0 is what translateKey returns
        // for no command.
        if (node.id <= 0 || node.id > 0xFFFF) continue;
        std::string text = node.text;
        // Text behind the tab is the shortcut, which changes with the bindings; the name must not
        // change with it.
        if (const size_t tab = text.rfind('\t'); tab != std::string::npos) text.resize(tab);
        const std::string name = prefix + "\\" + withoutAmpersands(text);
        // False also comes back when the last matching row was a duplicate or the name belongs to
        // another id. registerCommand then finds the name taken and leaves everything as it is.
        if (!addBindingsFromAcceleratorTable(u16(node.id), name))
            registerCommand(u16(node.id), name);
    }
}

void AcceleratorManager::registerExtraCommands() {
    for (const ExtraCommand& e : kExtraCommands)
        if (!addBindingsFromAcceleratorTable(e.id, e.name)) registerCommand(e.id, e.name);
}

bool AcceleratorManager::addBindingsFromAcceleratorTable(u16 id, const std::string& name) {
    bool added = false;
    bool matched = false;
    for (const AcceleratorEntry& e : table_) {
        if (e.command != id) continue;
        matched = true;
        added = false;
        if (const auto n = commandIdsByName_.find(name);
            n != commandIdsByName_.end() && n->second != id)
            continue;
        auto c = commandsById_.find(id);
        if (c == commandsById_.end()) {
            AccelCommand command{id, name, {{e.flags, e.key, false}}};
            commandsById_[id] = std::move(command);
            commandIdsByName_[name] = id;
            added = true;
            continue;
        }
        if (c->second.name != name) continue;
        const AccelBinding b{e.flags, e.key, false};
        if (std::find(c->second.bindings.begin(), c->second.bindings.end(), b) !=
            c->second.bindings.end())
            continue;
        c->second.bindings.push_back(b);
        commandIdsByName_[name] = id;
        added = true;
    }
    return matched && added;
}

bool AcceleratorManager::registerCommand(u16 id, const std::string& name) {
    if (commandIdsByName_.count(name)) return false;
    // A command stored under the id before gives up its name along with its place.
    if (const auto old = commandsById_.find(id); old != commandsById_.end())
        if (const auto n = commandIdsByName_.find(old->second.name);
            n != commandIdsByName_.end() && n->second == id)
            commandIdsByName_.erase(n);
    commandsById_[id] = AccelCommand{id, name, {}};
    commandIdsByName_[name] = id;
    return false;
}

bool AcceleratorManager::snapshotDefaultBindings() {
    if (defaultsTaken_) return false;
    for (const auto& [id, command] : commandsById_) {
        AccelCommand copy{id, command.name, {}};
        for (const AccelBinding& b : command.bindings)
            if (!b.locked) copy.bindings.push_back(b);
        if (!copy.bindings.empty()) defaultsById_[id] = std::move(copy);
    }
    defaultsTaken_ = true;
    return true;
}

bool AcceleratorManager::restoreBindings() {
    // The block is read with the size its count gives (a count line that was lost or
    // damaged: the size the value's own length gives), never cut to a fixed buffer.
    std::vector<u8> block;
    const int count = readIntPreference("keyboardCount", -1);
    if (count > 0 && count <= kLargestBlock) {
        block.resize(size_t(count));
        if (!readBinaryPreference("keyboard", block.data(), count)) block.clear();
    }
    if (block.empty()) {
        const std::string text = readTextPreference("keyboard", "");
        // The text holds two characters per byte and one byte more than the block: 18 characters
        // give 9, hence a block of 8 bytes. Under two bytes there is no block, and a size equal to
        // count is not tried a second time.
        const size_t size = text.size() / 2;
        if (size < 2 || size - 1 == size_t(count) || size - 1 > size_t(kLargestBlock)) return false;
        block.resize(size - 1);
        if (!ProfileFile(getPreferencesPath())
                 .getStruct("preferences", "keyboard", block.data(), block.size()))
            return false;
    }
    restoreBindingsFromBlock(block);
    return true;
}

void AcceleratorManager::restoreBindingsFromBlock(const std::vector<u8>& block) {
    const size_t words = block.size() / 4;
    const auto word = [&](size_t i) {
        const u8* p = &block[4 * i];
        return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    };
    // Every command is cleared first, since the block lists only commands that have bindings: one
    // that is missing from it must end up with nothing but its locked ones.
    for (auto& [id, command] : commandsById_)
        command.removeUnlockedBindings();
    size_t i = 0;
    while (i < words) {
        // With header 0x00020064 the next two words belong to command 100. A following word
        // 0x0209004F has kind 2 (unlocked), flags 0x09 (Ctrl on a virtual key) and key 0x4F, the
        // letter O.
        const u32 header = word(i++);
        AccelCommand* command = findCommand(u16(header));
        // A second group for the same command replaces the unlocked bindings of the first.
        if (command) command->removeUnlockedBindings();
        const size_t n = header >> 16;
        for (size_t k = 0; k < n && i < words; k++) {
            // Words of an unknown command are still consumed, so the next header is read from the
            // right place; the bound on i ends a group whose count runs past the block.
            const u32 w = word(i++);
            // A binding to a key nobody has is skipped alone; the rest still load.
            if (!command || !isUsableBinding(u8(w >> 16), u16(w))) continue;
            command->bindings.push_back({u8(w >> 16), u16(w), (w >> 24) == kKindLocked});
        }
    }
    rebuildAcceleratorTable();
}

std::vector<u8> AcceleratorManager::encodeBindings() const {
    std::vector<u8> out;
    for (const auto& [id, command] : commandsById_) {
        // Leaving these out loses nothing, because restoring clears the unlocked bindings of every
        // command before it reads the groups.
        if (command.bindings.empty()) continue;
        putWord(out, u32(command.bindings.size()) << 16 | id);
        for (const AccelBinding& b : command.bindings)
            putWord(out, u32(b.locked ? kKindLocked : kKindUnlocked) << 24 |
                             u32(b.modifiers) << 16 | b.virtualKey);
    }
    return out;
}

bool AcceleratorManager::storeBindings() {
    const std::vector<u8> block = encodeBindings();
    writeBinaryPreference("keyboard", block.data(), int(block.size()));
    return true;
}

bool AcceleratorManager::rebuildAcceleratorTable() {
    // An empty set of bindings makes an empty table: deleting every binding turns every
    // key off rather than leaving the old table in force.
    std::vector<AcceleratorEntry> table;
    // Rows come out by ascending command id, so of two commands bound to the same key translateKey
    // finds the one with the lower id.
    for (const auto& [id, command] : commandsById_)
        for (const AccelBinding& b : command.bindings)
            table.push_back({b.modifiers, b.virtualKey, id});
    table_ = std::move(table);
    // An empty std::function throws when called. The hook runs after the new table is in place.
    if (shortcutsChanged) shortcutsChanged();
    return true;
}

void AcceleratorManager::removeAllCommands() {
    commandIdsByName_.clear();
    commandsById_.clear();
    defaultsById_.clear();
}

AcceleratorManager& AcceleratorManager::assignAcceleratorManager(const AcceleratorManager& source) {
    // Without this check, removeAllCommands would empty the source before it is copied.
    if (this == &source) return *this;
    removeAllCommands();
    commandsById_ = source.commandsById_;
    defaultsById_ = source.defaultsById_;
    commandIdsByName_ = source.commandIdsByName_;
    defaultsTaken_ = source.defaultsTaken_;
    // table_ and shortcutsChanged stay this manager's own, so keys follow the copied bindings only
    // after rebuildAcceleratorTable.
    return *this;
}

AccelCommand* AcceleratorManager::findCommand(u16 id) {
    const auto c = commandsById_.find(id);
    return c == commandsById_.end() ? nullptr : &c->second;
}

const AccelCommand* AcceleratorManager::findCommand(u16 id) const {
    const auto c = commandsById_.find(id);
    return c == commandsById_.end() ? nullptr : &c->second;
}

int AcceleratorManager::commandIdOfName(const std::string& name) const {
    const auto n = commandIdsByName_.find(name);
    return n == commandIdsByName_.end() ? -1 : n->second;
}

std::string AcceleratorManager::shortcutText(u16 id) const {
    const AccelCommand* c = findCommand(id);
    return c && !c->bindings.empty() ? c->bindings.front().shortcutText() : std::string();
}

int AcceleratorManager::translateKey(u16 virtualKey, u8 modifiers) const {
    if (virtualKey == 0) return 0;
    // Modifiers must match exactly: Ctrl+Shift+L does not run a Ctrl+L row. Bit 0x02 plays no part
    // in the comparison.
    for (const AcceleratorEntry& e : table_)
        if ((e.flags & kAccelVirtualKey) && e.key == virtualKey &&
            (e.flags & kModifierMask) == (modifiers & kModifierMask))
            return e.command;
    return 0;
}

std::vector<u16> AcceleratorManager::modifierOnlyCommands(u16 modifierKey) const {
    const u8 flag = modifierKey == kVkShift     ? kModShift
                    : modifierKey == kVkControl ? kModCtrl
                    : modifierKey == kVkAlt     ? kModAlt
                                                : 0;
    std::vector<u16> ids;
    if (!flag) return ids;
    // One shared bit is enough, so a row for Ctrl and Shift together is listed for either key.
    for (const AcceleratorEntry& e : table_)
        if (e.key == 0 && (e.flags & flag)) ids.push_back(e.command);
    return ids;
}

void startAcceleratorManager(const std::vector<MenuNode>& menu, bool readStoredBindings) {
    AcceleratorManager& m = acceleratorManager;
    // The window rewrites its menu once start-up is done, not at every step of it.
    auto hook = std::move(m.shortcutsChanged);
    // The assignment resets the hook as well, so it has to be moved out beforehand to survive.
    m = AcceleratorManager();
    m.setAcceleratorTable(defaultAcceleratorTable());
    m.registerMenuCommands(menu, "");
    m.registerExtraCommands();
    m.snapshotDefaultBindings();
    if (readStoredBindings) m.restoreBindings();
    // Needed even when nothing was restored: until now the table is the built-in one, which may
    // hold rows for commands the menu lacks.
    m.rebuildAcceleratorTable();
    m.shortcutsChanged = std::move(hook);
}

std::string menuItemTextWithShortcut(const AcceleratorManager& manager, const std::string& text,
                                     u16 id) {
    // With no tab, find gives npos and substr keeps the whole text. Cutting first lets a menu text
    // be passed through again without collecting shortcuts.
    std::string out = text.substr(0, text.find('\t'));
    const std::string keys = manager.shortcutText(id);
    if (!keys.empty()) out += "\t" + keys;
    return out;
}
