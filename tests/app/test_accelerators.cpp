// The keyboard shortcuts: the built-in bindings, key names, the stored "keyboard" block,
// key translation and the key-capture box's rules.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ProfileFile.h"
#include "app/accelerator_editor.h"
#include "app/accelerator_keys.h"
#include "app/accelerator_manager.h"
#include "app/command_ids.h"
#include "app/drivers/KeyCodes.h"
#include "app/input_commands.h"
#include "app/key_capture.h"
#include "app/menu_template.h"
#include "app/preferences.h"
#include "shell_fixture.h"

namespace {

using AcceleratorTest = ShellTest;

// Restarts the global acceleratorManager from the built-in menu, then returns a separate manager
// holding the same commands and key table. Tests change the returned one freely, but each call
// also resets the global that acceleratorText reads, so call it before relying on that global's
// state.
AcceleratorManager builtInManager() {
    startAcceleratorManager(parseMenuTemplate(builtInMenuTemplate()), false);
    AcceleratorManager m;
    m.assignAcceleratorManager(acceleratorManager);
    m.setAcceleratorTable(acceleratorManager.acceleratorTable());
    return m;
}

// The shortcut texts of a command's bindings in list order. A null command gives an empty list, so
// a comparison with an empty list can't tell a missing command from one without bindings.
std::vector<std::string> texts(const AccelCommand* c) {
    std::vector<std::string> out;
    if (c)
        for (const AccelBinding& b : c->bindings)
            out.push_back(b.shortcutText());
    return out;
}

// Appends a word in little-endian order whatever the host's byte order: header(40137, 2) is
// 0x00029CC9 and is stored as C9 9C 02 00.
void putWord(std::vector<u8>& out, u32 w) {
    for (int i = 0; i < 4; i++)
        out.push_back(u8(w >> (8 * i)));
}

// First word of a command's group in the stored block: the command id in the low 16 bits, the
// number of binding words that follow in the high 16.
u32 header(u16 id, u32 count) {
    return count << 16 | id;
}
// One binding word: key code in bits 0 to 15, modifier flags in bits 16 to 23, kind in the top
// byte. Kind 1 is read back as a locked binding, the default 2 as an ordinary one.
u32 binding(u8 modifiers, u16 key, u32 kind = 2) {
    return kind << 24 | u32(modifiers) << 16 | key;
}

// Replaces the whole preferences text, so nothing a test stored earlier survives. The count is the
// block's size in bytes before encoding, not the length of the encoded text.
void storeBlock(std::string& ini, const std::vector<u8>& block, int count) {
    ini = "[preferences]\nkeyboardCount=" + std::to_string(count) +
          "\nkeyboard=" + ProfileFile::encodeStruct(block.data(), block.size()) + "\n";
}

} // namespace

// Every built-in binding, in each command's list order (the first is the menu's).
TEST_F(AcceleratorTest, BuiltInBindingsAreTheDocumentedOnes) {
    // Command id to shortcut texts. The map is also the complete list: a command that isn't in it
    // must have no binding. Keys such as "Comma," carry their symbol as part of the name.
    std::map<u16, std::vector<std::string>> expected = {
        {57601, {"Ctrl+O"}},
        {40135, {"Ctrl+G"}},
        {40014, {"Ctrl+P", "Pause"}},
        {40137, {"Ctrl+N", "Backslash\\"}},
        {40258, {"Ctrl+B"}},
        {40018, {"Ctrl+R"}},
        {40002, {"Ctrl+X"}},
        {40263, {"Escape"}},
        {40341, {"Period."}},
        {40342, {"Comma,"}},
        {40387, {"Shift+R"}},
        {40385, {"Shift+8"}},
        {40432, {"RBracket]"}},
        {40439, {"LBracket["}},
        {40438, {"L"}},
        {40031, {"Ctrl+C"}},
        {40423, {"Ctrl+L"}},
        {40427, {"Ctrl+S"}},
        {40019, {"Ctrl+Shift+L"}},
        {57603, {"Ctrl+Shift+S"}},
    };
    // Four runs of ten consecutive ids. For i = 0 they are Ctrl+F1, F1, Shift+F1 and the digit 1;
    // for i = 9 the remainder turns 10 into the digit 0. That adds 40 commands to the 20 above.
    for (int i = 0; i < 10; i++) {
        const std::string f = "F" + std::to_string(i + 1);
        expected[u16(57616 + i)] = {"Ctrl+" + f};
        expected[u16(40045 + i)] = {f};
        expected[u16(40035 + i)] = {"Shift+" + f};
        expected[u16(40440 + i)] = {std::to_string((i + 1) % 10)};
    }
    const AcceleratorManager m = builtInManager();
    size_t bound = 0;
    // Walks the manager's commands rather than the expected map, so a binding on an unexpected
    // command fails too. The bindings are counted on the way: 60 commands, two of which have two
    // keys, make 62.
    for (const auto& [id, command] : m.commands()) {
        const auto e = expected.find(id);
        EXPECT_EQ(texts(&command), e == expected.end() ? std::vector<std::string>() : e->second)
            << id << " " << command.name;
        bound += command.bindings.size();
    }
    // The loop above would pass over an expected id that no command carries, so those are looked
    // up from the other side.
    for (const auto& [id, keys] : expected)
        EXPECT_NE(m.findCommand(id), nullptr) << "no menu item for " << id;
    // A table entry whose id matches no command would end up in no list and make the count smaller
    // than the table.
    EXPECT_EQ(bound, defaultAcceleratorTable().size()) << "every built-in entry reached a command";
    EXPECT_EQ(m.acceleratorTable().size(), bound);
    // The defaults hold only commands that have bindings, which is why their number is that of the
    // expected map and not that of the commands.
    EXPECT_EQ(m.defaults().size(), expected.size());

    // Every menu item is a command of its own (no two share an id or a name), plus the two
    // commands without an item.
    std::map<int, int> itemIds;
    // Counts the items per id instead of collecting a set, so that a shared id shows up as 2.
    walkMenuItems(parseMenuTemplate(builtInMenuTemplate()),
                  [&](const MenuNode& n) { itemIds[n.id]++; });
    for (const auto& [id, n] : itemIds) {
        EXPECT_EQ(n, 1) << id;
        EXPECT_NE(m.findCommand(u16(id)), nullptr) << id;
    }
    EXPECT_EQ(m.commands().size(), itemIds.size() + 2);

    // Names are menu paths; the two commands without an item have plain names.
    EXPECT_EQ(m.findCommand(57601)->name, "\\File\\Open GBA ROM...");
    EXPECT_EQ(m.commandIdOfName("\\Options\\Input\\Customize All Commands..."), 40452);
    EXPECT_EQ(m.findCommand(40250)->name, "Minimize");
    EXPECT_EQ(m.findCommand(40222)->name, "Maximize");

    // What the window reads: keys to commands, and menu texts the toolkit parses.
    EXPECT_EQ(findAcceleratorCommand('N', kModCtrl), 40137);
    EXPECT_EQ(findAcceleratorCommand(220, 0), 40137);
    EXPECT_EQ(findAcceleratorCommand('R', kModShift), 40387);
    EXPECT_EQ(findAcceleratorCommand('8', kModShift), 40385);
    EXPECT_EQ(findAcceleratorCommand('C', kModCtrl), 40031);
    EXPECT_EQ(acceleratorText(40137), "Ctrl+N");
    // The toolkit text has the bare symbol where shortcutText would give "Comma,".
    EXPECT_EQ(acceleratorText(40342), ",");
}

TEST(KeyNames, TableRowsAndShortcutTexts) {
    // A fixed row count makes an added or lost row show up here, even if none of the names sampled
    // below is affected.
    ASSERT_EQ(virtualKeyNameRowCount(), 148);
    for (int i = 0; i < virtualKeyNameRowCount(); i++)
        EXPECT_LE(std::string(virtualKeyNameRow(i).name).size(), 15u) << i;
    const struct {
        u16 code;
        const char* name;
    } names[] = {
        {1, "LBUTTON"},
        {8, "Backspace"},
        {13, "Enter"},
        {16, "Shift"},
        {160, "LShift"},
        {19, "Pause"},
        {27, "Escape"},
        {33, "Prior"},
        {47, "Help"},
        {48, "0"},
        {57, "9"},
        {65, "A"},
        {90, "Z"},
        {93, "APPS"},
        {96, "NumPad0"},
        {105, "NumPad9"},
        {111, "NumpadDivide"},
        {112, "F1"},
        {135, "F24"},
        {145, "Scroll Lock"},
        {254, "Clear2"},
        {186, "Semicolon;"},
        {191, "Slash/"},
        {192, "Tilde~"},
        {219, "LBracket["},
        {220, "Backslash\\"},
        {221, "RBracket]"},
        {222, "Apostrophe'"},
        {187, "Plus+"},
        {189, "Minus-"},
        {188, "Comma,"},
        {190, "Period."},
        {226, "<> or \\|"},
        {146, "JISHO"},
        {150, "ROYA"},
    };
    for (const auto& n : names) {
        ASSERT_NE(virtualKeyName(n.code), nullptr) << n.code;
        EXPECT_STREQ(virtualKeyName(n.code), n.name);
    }
    // Codes in the gaps of the table give null, not an empty string, so callers have to check
    // before using the name.
    for (u16 missing : {0, 5, 58, 64, 136, 255})
        EXPECT_EQ(virtualKeyName(missing), nullptr) << missing;

    // The plus sign depends on the key code, not on its name: code 255 has no name but still
    // leaves "Ctrl+", while key 0 means modifiers alone, whose names are joined without any plus.
    const struct {
        u8 modifiers;
        u16 key;
        const char* text;
    } shortcuts[] = {
        {kAccelVirtualKey | kModCtrl, 79, "Ctrl+O"},
        {kAccelVirtualKey | kModAlt | kModShift, 112, "Alt+Shift+F1"},
        {kAccelVirtualKey, 27, "Escape"},
        {kAccelVirtualKey | kModCtrl, 255, "Ctrl+"}, // a key without a name
        {kAccelVirtualKey | kModShift, 0, "Shift"},  // Shift alone
        {kAccelVirtualKey | kModCtrl | kModShift, 0, "CtrlShift"},
    };
    for (const auto& s : shortcuts)
        EXPECT_EQ((AccelBinding{s.modifiers, s.key, false}.shortcutText()), s.text);

    // Keys by their place on the keyboard (X key code = kernel key code + 8).
    const struct {
        // An X key code and the virtual key expected for it. Code 24 is kernel code 16, the place
        // of Q. Left and right Shift (50 and 62) both give 16, and the two Enter keys (36 and 104)
        // both give 13. Codes without a key give 0.
        int x;
        u16 vk;
    } places[] = {{9, 27},   {10, '1'}, {19, '0'}, {24, 'Q'},   {38, 'A'},  {52, 'Z'},  {58, 'M'},
                  {60, 190}, {59, 188}, {51, 220}, {34, 219},   {67, 0x70}, {96, 0x7B}, {50, 16},
                  {62, 16},  {37, 17},  {105, 17}, {64, 18},    {111, 38},  {113, 37},  {90, 96},
                  {104, 13}, {36, 13},  {127, 19}, {191, 0x7C}, {8, 0},     {255, 0}};
    for (const auto& p : places)
        EXPECT_EQ(virtualKeyOfXKeycode(p.x), p.vk) << p.x;
}

// A 4 KB block written by the program reads back and is written again byte for byte: no
// 2048-byte limit on the way in.
TEST_F(AcceleratorTest, AFourKilobyteBlockRoundTrips) {
    // Supplies the command ids for the block. Walking commands() in its own order matters, because
    // encodeBindings must later produce the very same bytes.
    AcceleratorManager built = builtInManager();
    std::vector<u8> block;
    size_t words = 0;
    for (const auto& [id, command] : built.commands()) {
        // Each group takes four words, a header and three bindings, so the loop stops at 1024
        // words, after 256 commands.
        if (words + 4 > 1024) break;
        putWord(block, header(id, 3));
        // The remainders keep the codes within A to Z here and F1 to F24 on the next line. Those
        // codes have names; a key without one would be skipped on reading and the bytes would
        // differ.
        putWord(block, binding(kAccelVirtualKey | kModAlt, u16('A' + id % 26)));
        // Kind 1 marks this binding as locked; the check of bindings[1] below relies on it.
        putWord(block, binding(kAccelVirtualKey | kModCtrl | kModShift, u16(0x70 + id % 24), 1));
        // Key 0 is accepted as long as a modifier is set: this is Shift alone.
        putWord(block, binding(kAccelVirtualKey | kModShift, 0));
        words += 4;
    }
    // 256 groups of 16 bytes. With fewer than 256 commands the block would come out short and the
    // test would miss the size it is about, hence the assertion.
    ASSERT_EQ(block.size(), 4096u);
    storeBlock(ini(), block, int(block.size()));

    // The fresh manager starts with the built-in bindings, so equal bytes after the restore also
    // prove that these were replaced and not added to.
    AcceleratorManager m = builtInManager();
    ASSERT_TRUE(m.restoreBindings());
    EXPECT_EQ(m.encodeBindings(), block);
    const AccelCommand& first = m.commands().begin()->second;
    EXPECT_EQ(first.bindings.size(), 3u);
    EXPECT_TRUE(first.bindings[1].locked);
    EXPECT_EQ(m.findCommand(57601)->bindings.size(), 0u) << "not in the block";
    m.storeBindings();
    AcceleratorManager again = builtInManager();
    ASSERT_TRUE(again.restoreBindings());
    EXPECT_EQ(again.encodeBindings(), block);
    // The count must stand directly below the section line, at offset 14, so storing changed the
    // existing entry in place.
    EXPECT_EQ(ini().find("keyboardCount=4096"), std::string("[preferences]\n").size());
}

// Store then restore gives every command its list back; commands without bindings write no
// group; the block replaces the built-in bindings of commands it does not mention.
TEST_F(AcceleratorTest, StoreAndRestoreKeepEveryList) {
    // One list gets longer and one becomes empty, the two changes that a store of the built-in
    // state would not exercise.
    AcceleratorManager m = builtInManager();
    m.findCommand(40137)->addBinding(kAccelVirtualKey | kModAlt, 'F');
    m.findCommand(57601)->bindings.clear();
    m.storeBindings();
    const std::vector<u8> stored = m.encodeBindings();

    AcceleratorManager back = builtInManager();
    EXPECT_TRUE(back.restoreBindings());
    EXPECT_EQ(back.encodeBindings(), stored);
    EXPECT_EQ(texts(back.findCommand(40137)),
              (std::vector<std::string>{"Ctrl+N", "Backslash\\", "Alt+F"}));
    // Open has no group in the block, yet its built-in Ctrl+O must not come back, or a user could
    // not remove a default shortcut for good.
    EXPECT_TRUE(back.findCommand(57601)->bindings.empty());
    // restoreBindings also renews the table that translateKey reads; no separate rebuild is needed
    // here, unlike after editing a list by hand.
    EXPECT_EQ(back.translateKey('O', kModCtrl), 0);
    EXPECT_EQ(back.translateKey('F', kModAlt), 40137);

    // Without a stored block the restore answers false and leaves the built-in bindings as they
    // were.
    ini() = "[preferences]\n";
    AcceleratorManager none = builtInManager();
    EXPECT_FALSE(none.restoreBindings());
    EXPECT_EQ(none.encodeBindings(), builtInManager().encodeBindings());
}

// A damaged block keeps every binding that can be read: unknown commands and keys are
// skipped alone, a short last group keeps what is there, a lost count line is rebuilt from
// the value; a value that fails its checksum is not read at all.
TEST_F(AcceleratorTest, DamagedBlocksKeepEveryReadableBinding) {
    // Eleven words and one stray byte, 45 bytes in all. Each group holds a different kind of
    // damage.
    std::vector<u8> block;
    putWord(block, header(40137, 2));
    putWord(block, binding(kAccelVirtualKey, 255)); // no such key
    putWord(block, binding(kAccelVirtualKey | kModAlt, 'F'));
    // The count of an unknown command still has to be honoured: its two words are stepped over,
    // otherwise the binding for Q would be taken for the next header.
    putWord(block, header(1234, 2)); // no such command
    putWord(block, binding(kAccelVirtualKey, 'Q'));
    putWord(block, binding(kAccelVirtualKey, 'W'));
    // The group is valid although its only binding is not, so the command ends up with an empty
    // list instead of keeping Ctrl+P and Pause.
    putWord(block, header(40014, 1));
    putWord(block, binding(kAccelVirtualKey, 0)); // no key and no modifier
    // Announces three bindings, but only two whole words follow. The reader must stop at the end
    // of the data and keep Ctrl+K, the one usable binding.
    putWord(block, header(40018, 3));
    putWord(block, binding(0xE0 | kAccelVirtualKey, 'K')); // flags nobody sets
    putWord(block, binding(kAccelVirtualKey | kModCtrl, 'K'));
    block.push_back(0x12); // a torn last word
    // The second round, marked by -1, overwrites the text with one that has no count line; both
    // rounds must give the same bindings.
    for (int count : {int(block.size()), -1}) {
        storeBlock(ini(), block, int(block.size()));
        if (count < 0)
            ini() =
                "[preferences]\nkeyboard=" + ProfileFile::encodeStruct(block.data(), block.size()) +
                "\n";
        AcceleratorManager m = builtInManager();
        ASSERT_TRUE(m.restoreBindings()) << count;
        EXPECT_EQ(texts(m.findCommand(40137)), std::vector<std::string>{"Alt+F"});
        EXPECT_EQ(texts(m.findCommand(40018)), std::vector<std::string>{"Ctrl+K"});
        EXPECT_TRUE(m.findCommand(40014)->bindings.empty());
        EXPECT_EQ(m.translateKey('Q', 0), 0);
        EXPECT_EQ(m.findCommand(1234), nullptr);
    }

    std::string bad = ProfileFile::encodeStruct(block.data(), block.size());
    // Picks a digit that differs from the present one whatever that is, so the value is certain to
    // be changed while its length stays the same.
    bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
    ini() = "[preferences]\nkeyboardCount=" + std::to_string(block.size()) + "\nkeyboard=" + bad;
    AcceleratorManager m = builtInManager();
    // In contrast to damage inside a group, nothing is taken over here and the built-in lists stay
    // whole.
    EXPECT_FALSE(m.restoreBindings());
    EXPECT_EQ(texts(m.findCommand(40137)), (std::vector<std::string>{"Ctrl+N", "Backslash\\"}));
}

// Translation: exact modifier states, the first entry wins, modifiers alone run every
// command bound to them, and deleting every binding turns every key off.
TEST_F(AcceleratorTest, KeysTranslateThroughTheCurrentTable) {
    AcceleratorManager m = builtInManager();
    EXPECT_EQ(m.translateKey('O', kModCtrl), 57601);
    EXPECT_EQ(m.translateKey('O', kModCtrl | kModShift), 0);
    EXPECT_EQ(m.translateKey(0x70, kModShift), 40035);
    EXPECT_EQ(m.translateKey(0x70, 0), 40045);
    // Key 0 makes these modifier-only bindings. addBinding changes just the command's list;
    // lookups go through the table, which stays as it was until rebuildAcceleratorTable.
    m.findCommand(40250)->addBinding(kAccelVirtualKey | kModShift, 0);
    m.findCommand(40222)->addBinding(kAccelVirtualKey | kModShift | kModCtrl, 0);
    EXPECT_TRUE(m.modifierOnlyCommands(kVkShift).empty()) << "not before a rebuild";
    int rewrites = 0;
    // Counts the notifications: one rebuild must report exactly one change, however many lists
    // were edited before it.
    m.shortcutsChanged = [&] { rewrites++; };
    EXPECT_TRUE(m.rebuildAcceleratorTable());
    EXPECT_EQ(rewrites, 1);
    // A modifier-only binding matches each modifier it contains, so Ctrl+Shift on 40222 is found
    // for Shift as well as for Ctrl, while Shift alone on 40250 is found for Shift only.
    EXPECT_EQ(m.modifierOnlyCommands(kVkShift), (std::vector<u16>{40222, 40250}));
    EXPECT_EQ(m.modifierOnlyCommands(kVkControl), std::vector<u16>{40222});
    EXPECT_TRUE(m.modifierOnlyCommands(kVkAlt).empty());
    // Key 0 is a marker in the table and not a real key, so the ordinary translation must not
    // match it.
    EXPECT_EQ(m.translateKey(0, kModShift), 0);

    for (const auto& [id, c] : m.commands())
        m.findCommand(id)->bindings.clear();
    EXPECT_TRUE(m.rebuildAcceleratorTable());
    EXPECT_EQ(m.translateKey('O', kModCtrl), 0);
}

// Menu texts: the old shortcut after a tab goes, the first binding is shown.
TEST_F(AcceleratorTest, MenuTextsShowTheFirstBinding) {
    AcceleratorManager m = builtInManager();
    EXPECT_EQ(menuItemTextWithShortcut(m, "&Open GBA ROM...\tCtrl+Q", 57601),
              "&Open GBA ROM...\tCtrl+O");
    // A command without bindings loses the old shortcut together with its tab, leaving the bare
    // text.
    EXPECT_EQ(menuItemTextWithShortcut(m, "&Close\tCtrl+W", 57602), "&Close");
    // The lists are edited without a rebuild, and the text still changes: it is made from the
    // command's own list, not from the table.
    auto& list = m.findCommand(57602)->bindings;
    list.push_back({kAccelVirtualKey | kModAlt, 'W', false});
    list.push_back({kAccelVirtualKey | kModCtrl, 'W', false});
    EXPECT_EQ(menuItemTextWithShortcut(m, "&Close", 57602), "&Close\tAlt+W");
}

// Naming and registering: '&' removed, the text cut at its last tab, the first command of
// a name keeps it; a deep copy is independent of its source.
TEST_F(AcceleratorTest, RegistrationAndCopies) {
    AcceleratorManager m;
    // Ctrl+A for command 10 is entered twice on purpose; registration must give the command that
    // key once.
    m.setAcceleratorTable({{kAccelVirtualKey | kModCtrl, 'A', 10},
                           {kAccelVirtualKey | kModCtrl, 'A', 10},
                           {kAccelVirtualKey, 'B', 10},
                           {kAccelVirtualKey, 'C', 11}});
    // In the template, > opens a submenu, a lone - is a separator and an item line starts with its
    // id. The \\t is a backslash and a letter, not a tab, so it stays in the command's name.
    const std::vector<MenuNode> menu = parseMenuTemplate(">&Top\n  10 &One\\tx\n  -\n  >&Sub\n"
                                                         "    11 T&wo\n    12 One\n");
    ASSERT_FALSE(menu.empty());
    m.registerMenuCommands(menu, "");
    EXPECT_EQ(m.findCommand(10)->name, "\\Top\\One\\tx");
    EXPECT_EQ(texts(m.findCommand(10)), (std::vector<std::string>{"Ctrl+A", "B"}));
    EXPECT_EQ(m.findCommand(11)->name, "\\Top\\Sub\\Two");
    EXPECT_EQ(m.findCommand(12)->name, "\\Top\\Sub\\One");
    // Both the call's answer and the lookup after it matter: a refused registration must leave no
    // nameless command behind.
    EXPECT_FALSE(m.registerCommand(13, "\\Top\\Sub\\One"));
    EXPECT_EQ(m.findCommand(13), nullptr) << "the name is taken";
    // The defaults can be taken once only; a second snapshot would replace them with whatever the
    // user has changed since.
    EXPECT_TRUE(m.snapshotDefaultBindings());
    EXPECT_FALSE(m.snapshotDefaultBindings());
    // Commands 10 and 11 have bindings; 12 has none and is left out.
    EXPECT_EQ(m.defaults().size(), 2u);

    AcceleratorManager copy;
    copy.assignAcceleratorManager(m);
    copy.findCommand(10)->bindings.clear();
    EXPECT_EQ(m.findCommand(10)->bindings.size(), 2u);
    // The lookup by name and the mark that the defaults are taken have to be copied along with the
    // commands.
    EXPECT_EQ(copy.commandIdOfName("\\Top\\Sub\\Two"), 11);
    EXPECT_TRUE(copy.defaultsTaken());
}

// The key-capture box: a row per sequence of key events and what it then shows.
TEST(KeyCaptureTest, CombinationsAndTexts) {
    struct Step {
        bool down;
        u16 code;
    };
    // Text and combination are checked separately because they can differ: "B(A)" also shows the
    // other held key, and a key without a name is missing from the text but present in the
    // combination. Releasing the last keys keeps the combination, whereas releasing B while A is
    // held falls back to A.
    const struct {
        const char* what;
        std::vector<Step> steps;
        const char* text;
        // In the order key, Ctrl, Alt, Shift; members left out of the braces are 0 or false.
        KeyCombination combination;
        bool has;
    } cases[] = {
        {"Ctrl, A, release A, release Ctrl",
         {{true, 17}, {true, 'A'}, {false, 'A'}, {false, 17}},
         "Ctrl+A",
         {'A', true, false, false},
         true},
        {"Shift alone", {{true, 16}, {false, 16}}, "Shift", {0, false, false, true}, true},
        {"Ctrl and Shift, then F5",
         {{true, 17}, {true, 16}, {true, 0x74}},
         "Ctrl+Shift+F5",
         {0x74, true, false, true},
         true},
        {"A held, B pressed", {{true, 'A'}, {true, 'B'}}, "B(A)", {'B'}, true},
        {"A held, B pressed and released",
         {{true, 'A'}, {true, 'B'}, {false, 'B'}},
         "A",
         {'A'},
         true},
        {"A held, B pressed, A released",
         {{true, 'A'}, {true, 'B'}, {false, 'A'}},
         "B",
         {'B'},
         true},
        {"A held, B pressed, then Alt",
         {{true, 'A'}, {true, 'B'}, {true, 18}},
         "Alt+B(A)",
         {'B', false, true, false},
         true},
        {"B released before Alt",
         {{true, 'B'}, {false, 'B'}, {true, 18}},
         "Alt",
         {0, false, true, false},
         true},
        {"the same key twice", {{true, 'A'}, {true, 'A'}}, "A", {'A'}, true},
        {"a key without a name",
         {{true, 17}, {true, 255}},
         "Ctrl",
         {255, true, false, false},
         true},
        {"nothing", {}, "", {}, false},
    };
    for (const auto& c : cases) {
        KeyCapture k;
        for (const Step& s : c.steps)
            s.down ? k.keyDown(s.code) : k.keyUp(s.code);
        EXPECT_EQ(k.keyText(), c.text) << c.what;
        // Filled with values that no row expects as a whole, so a member the call forgets to set
        // is noticed.
        KeyCombination got{99, true, true, true};
        EXPECT_EQ(k.getKeyCombination(got), c.has) << c.what;
        EXPECT_EQ(k.hasKeyCombination(), c.has) << c.what;
        if (!c.has) continue;
        EXPECT_EQ(got.key, c.combination.key) << c.what;
        EXPECT_EQ(got.ctrl, c.combination.ctrl) << c.what;
        EXPECT_EQ(got.alt, c.combination.alt) << c.what;
        EXPECT_EQ(got.shift, c.combination.shift) << c.what;
    }

    // Leaving the field forgets the held keys but keeps the combination; a reset empties it.
    KeyCapture k;
    // A new capture asks for one redraw of its text, and taking the request clears it.
    EXPECT_TRUE(k.takeTextRefresh());
    EXPECT_FALSE(k.takeTextRefresh());
    k.keyDown(17);
    k.keyDown('A');
    k.focusLost();
    EXPECT_EQ(k.keyText(), "Ctrl+A");
    // Ctrl was down when the focus left and its release may go to another window. If it still
    // counted as held, this would read "Ctrl+B".
    k.keyDown('B');
    EXPECT_EQ(k.keyText(), "B") << "the keys held before count as released";
    k.focusGained();
    EXPECT_TRUE(k.takeTextRefresh());
    k.resetKeyCombination();
    KeyCombination none;
    EXPECT_FALSE(k.getKeyCombination(none));
    EXPECT_EQ(k.keyText(), "");
}

// The editor: a combination used by any command (also the edited one) is refused and its
// owner named; inserts go where the list selection is; locked bindings stay; only Apply
// and OK reach the result.
TEST_F(AcceleratorTest, EditorChangesTheWorkingCopyOnly) {
    AcceleratorManager app = builtInManager();
    // The last member marks the binding as locked. It has to be added before the editor is built,
    // since the editor works on copies of the manager.
    app.findCommand(57602)->bindings.push_back({kAccelVirtualKey | kModAlt, 'K', true});
    const std::vector<MenuNode> menu = parseMenuTemplate(builtInMenuTemplate());
    AccelEditorModel e(app, menu);

    ASSERT_FALSE(e.tree().empty());
    EXPECT_EQ(e.tree().front().text, "File");
    // Submenu nodes have no command and carry -1. Commands without a menu item come after the
    // menu's, hence Minimize at the end.
    EXPECT_EQ(e.tree().front().commandId, -1);
    EXPECT_EQ(e.tree().back().text, "Minimize");
    EXPECT_EQ(e.commandOrder().back(), 40250);
    EXPECT_EQ(e.commandOrder().front(), 57601);

    std::string owner;
    const KeyCombination ctrlO{'O', true, false, false}, ctrlN{'N', true, false, false};
    EXPECT_TRUE(e.isCombinationTaken(&ctrlN, owner));
    EXPECT_EQ(owner, "\\File\\Frame Advance");
    EXPECT_EQ(e.insertBinding(57601, &ctrlO, 0, owner), -1) << "its own key";
    EXPECT_EQ(owner, "\\File\\Open GBA ROM...");
    // A null combination is refused like a taken one, but the owner is emptied, which lets the
    // caller tell the two cases apart.
    EXPECT_EQ(e.insertBinding(57601, nullptr, 0, owner), -1);
    EXPECT_TRUE(owner.empty());
    EXPECT_FALSE(e.modified);

    const KeyCombination altQ{'Q', false, true, false}, shift{0, false, false, true};
    // Returns the index of the new binding: Alt+Q goes in at 0 and pushes Ctrl+O to 1. Shift,
    // asked for at 9, then lands at 2, the end of a list of two.
    EXPECT_EQ(e.insertBinding(57601, &altQ, 0, owner), 0);
    EXPECT_EQ(e.insertBinding(57601, &shift, 9, owner), 2) << "clamped to the end";
    EXPECT_EQ(texts(e.workingCopy.findCommand(57601)),
              (std::vector<std::string>{"Alt+Q", "Ctrl+O", "Shift"}));
    EXPECT_EQ(e.workingCopy.findCommand(57601)->bindings[0].modifiers, kAccelVirtualKey | kModAlt);
    EXPECT_TRUE(e.modified);
    EXPECT_EQ(texts(e.resultCopy.findCommand(57601)), std::vector<std::string>{"Ctrl+O"});
    e.apply();
    EXPECT_EQ(texts(e.resultCopy.findCommand(57601)).size(), 3u);
    // Even after Apply the manager passed to the editor is unchanged; its owner has to take over
    // resultCopy.
    EXPECT_EQ(texts(app.findCommand(57601)), std::vector<std::string>{"Ctrl+O"});

    e.workingCopy.findCommand(57602)->bindings.push_back({kAccelVirtualKey, 'J', false});
    std::vector<int> kept;
    // Alt+K is at index 0 and J at 1. J is removed, the locked Alt+K yields one message, and kept
    // gets the index of the binding that stays.
    const auto errors = e.removeBindings(57602, {1, 0}, kept);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to remove this locked accelerator: Alt+K");
    EXPECT_EQ(kept, std::vector<int>{0});
    EXPECT_EQ(texts(e.workingCopy.findCommand(57602)), std::vector<std::string>{"Alt+K"});
    EXPECT_EQ(e.removeBindings(1, {0}, kept),
              std::vector<std::string>{"internal error (AccelEditor::Remove : Lookup failed)"});
    EXPECT_EQ(texts(e.resultCopy.findCommand(57602)), std::vector<std::string>{"Alt+K"})
        << "the result is the state of the last Apply";
}

// The automatic commit: a 50 ms tick, the bar's colour from violet towards yellow, the
// commit at the time-out; a time-out of 0 never commits.
TEST(AccelEditorCommit, TimerTicksAndCommits) {
    AcceleratorManager none;
    AccelEditorModel e(none, {});
    e.restartCommit();
    EXPECT_EQ(e.progressColour(), 0x8000FFu);
    int ticks = 0;
    while (!e.tickCommit())
        ticks++;
    // Twenty ticks of 50 ms reach the time-out of 1000 ms. The last one returns true and ends the
    // loop uncounted, so 19 are counted.
    EXPECT_EQ(ticks, 19);
    EXPECT_EQ(e.progressPosition(), 1000);
    // At the end f is 255: red 127 + 128, green 255, blue 0.
    EXPECT_EQ(e.progressColour(), 0xFFFF00u);

    // Restarting after a commit sets the elapsed time back, so ten ticks give 500 and not 1500.
    e.restartCommit();
    for (int i = 0; i < 10; i++)
        e.tickCommit();
    // f = 500 * 255 / 1000 = 127: red 63 + 128, green 127, blue 128.
    EXPECT_EQ(e.progressColour(), (191u << 16) | (127u << 8) | 128u);
    EXPECT_EQ(e.progressPosition(), 500);

    e.commitTimeoutMs = 0;
    e.restartCommit();
    for (int i = 0; i < 100; i++)
        EXPECT_FALSE(e.tickCommit());
}

// The window's view: the key dispatch with modifier-only bindings, and the menu texts in
// the toolkit's spelling.
TEST_F(AcceleratorTest, WindowDispatchAndToolkitTexts) {
    // Works on the global manager, because acceleratorCommandsOfKey and acceleratorText take no
    // manager of their own.
    startAcceleratorManager(parseMenuTemplate(builtInMenuTemplate()), false);
    AcceleratorManager& m = acceleratorManager;
    // Shift is bound in both possible ways: here as a modifier with key 0, on the next line as the
    // key kVkShift itself.
    m.findCommand(40250)->bindings = {{kAccelVirtualKey | kModShift, 0, false}};
    m.findCommand(57602)->bindings = {{kAccelVirtualKey | kModShift, kVkShift, false}};
    m.findCommand(40100)->bindings = {{kAccelVirtualKey | kModCtrl, 33, false}};
    m.findCommand(40001)->bindings = {{kAccelVirtualKey, 100, false}};
    m.rebuildAcceleratorTable();
    EXPECT_EQ(acceleratorCommandsOfKey('O', kModCtrl), std::vector<int>{57601});
    EXPECT_EQ(acceleratorCommandsOfKey(kVkShift, kModShift), std::vector<int>{57602})
        << "an entry for the key itself wins";
    m.findCommand(57602)->bindings.clear();
    m.rebuildAcceleratorTable();
    // With the entry for the key itself gone, the same key press falls back to the modifier-only
    // binding.
    EXPECT_EQ(acceleratorCommandsOfKey(kVkShift, kModShift), std::vector<int>{40250});
    EXPECT_TRUE(acceleratorCommandsOfKey(kVkControl, kModCtrl).empty());
    EXPECT_TRUE(acceleratorCommandsOfKey('O', 0).empty());

    EXPECT_EQ(acceleratorText(40250), "") << "a modifier alone has no toolkit spelling";
    EXPECT_EQ(acceleratorText(40100), "Ctrl+PgUp");
    EXPECT_EQ(acceleratorText(40001), "KP_4");
    EXPECT_EQ(acceleratorText(40439), "[");
    EXPECT_EQ(acceleratorText(40263), "Escape");
    EXPECT_EQ(acceleratorText(40014), "Ctrl+P");
    // The fixture's TearDown does not touch this global, so the edited bindings would otherwise
    // reach later tests.
    acceleratorManager = AcceleratorManager();
}

// The setup commands call their dialogs, Customize All Commands writes the menu again
// afterwards, and none opens over the 320x240 full-screen mode.
TEST_F(AcceleratorTest, SetupCommandsOpenTheirDialogs) {
    std::vector<std::string> calls;
    CommandHooks hooks;
    hooks.editKeyBindings = [&] { calls.push_back("editor"); };
    hooks.configureJoypad = [&](int c) { calls.push_back("joypad " + std::to_string(c)); };
    hooks.configureMotionSensor = [&] { calls.push_back("motion"); };
    hooks.reloadMenu = [&] { calls.push_back("menu"); };
    hooks.minimizeWindow = [&] { calls.push_back("minimize"); };
    hooks.maximizeWindow = [&] { calls.push_back("maximize"); };
    CommandTable table;
    addInputSetupCommands(table, hooks);
    // Controllers are numbered from 1 in the commands and from 0 in the hook, so 1 and 4 must
    // arrive as 0 and 3.
    for (int id : {int(cmd::CustomizeCommands), int(cmd::ConfigureController1),
                   int(cmd::ConfigureController4), int(cmd::MotionSensor), int(cmd::Minimize),
                   int(cmd::Maximize)})
        EXPECT_TRUE(table.execute(id)) << id;
    // The order counts: "menu" must follow "editor", as the menu texts depend on the bindings the
    // editor may have changed.
    EXPECT_EQ(calls, (std::vector<std::string>{"editor", "menu", "joypad 0", "joypad 3", "motion",
                                               "minimize", "maximize"}));
    // Mode 4 must block the dialogs and mode 5, set below, must allow them again. The fixture
    // resets appCore afterwards, so the mode does not leak into other tests.
    appCore.videoMode = 4;
    calls.clear();
    for (int id :
         {int(cmd::CustomizeCommands), int(cmd::ConfigureController2), int(cmd::MotionSensor)})
        EXPECT_FALSE(table.execute(id)) << id;
    // A refusal has to come before the hook is called; a false answer alone would not show that.
    EXPECT_TRUE(calls.empty());
    appCore.videoMode = 5;
    EXPECT_TRUE(table.update(cmd::CustomizeCommands).enabled);
}
