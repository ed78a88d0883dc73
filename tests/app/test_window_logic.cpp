// The window's toolkit-free logic: commands, the menu template, keys, geometry, texts from
// files, the recent list and the per-game overrides.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/accelerator_keys.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/cursor_hiding.h"
#include "app/display_text.h"
#include "app/file_type_names.h"
#include "app/game_overrides.h"
#include "app/menu_template.h"
#include "app/rom_session.h"
#include "app/window_geometry.h"

// In full screen the cursor hides on the 120th frame after the last mouse move, once; a move
// starts the count again; in a window (modes 0-3) nothing hides, also when a full-screen
// count was running as the window came back.
TEST(CursorHiding, HidesAfter120QuietFramesInFullScreenOnly) {
    // Returns the number of the frame on which the cursor hides, or 0 if it stays for 1000 frames.
    // Each call moves the shared count on, so two calls in a row test one continuous stretch of
    // frames.
    const auto framesUntilHidden = [] {
        for (int frame = 1; frame <= 1000; frame++)
            if (countCursorHidingFrame()) return frame;
        return 0;
    };
    const struct { int videoMode, hidesAfter; } rows[] = {{4, 120}, {7, 120}, {0, 0}, {3, 0}};
    for (const auto& r : rows) {
        // Every row starts with 50 frames already counted in full screen. If the second
        // noteCursorActivity did not start the count again, modes 4 and 7 would hide after 70
        // frames instead of 120, and modes 0 and 3 could still hide from the old count.
        noteCursorActivity(4);
        for (int i = 0; i < 50; i++)
            countCursorHidingFrame();
        noteCursorActivity(r.videoMode);
        EXPECT_EQ(framesUntilHidden(), r.hidesAfter) << "mode " << r.videoMode;
        EXPECT_EQ(framesUntilHidden(), 0) << "hidden once until the mouse moves again";
    }
}

// A command runs only when its update leaves it enabled; an id nobody registered is
// disabled; a range serves every id in it and a later registration wins.
TEST(CommandTable, RunsOnlyEnabledCommandsAndDisablesUnknownIds) {
    CommandTable t;
    // A ran of -1 means that no action has run yet. Command 100 reads enabled through a reference
    // each time it is updated, so changing the variable below is enough to switch the command on.
    int ran = -1;
    bool enabled = false;
    t.add(
        100, [&](int id) { ran = id; }, [&](int, CommandUiState& s) { s.enabled = enabled; });
    t.addRange(
        200, 209, [&](int id) { ran = id; },
        [](int id, CommandUiState& s) { s.setText("item " + std::to_string(id)); });

    EXPECT_FALSE(t.execute(100));
    EXPECT_EQ(ran, -1);
    enabled = true;
    EXPECT_TRUE(t.execute(100));
    EXPECT_EQ(ran, 100);

    EXPECT_TRUE(t.execute(205));
    EXPECT_EQ(ran, 205);
    EXPECT_EQ(t.update(209).text, "item 209");
    EXPECT_TRUE(t.update(209).hasText);

    // These ids lie just outside what was registered: 99 and 101 around the single command, 199
    // and 210 around the range, whose last id, 209, still belongs to it.
    for (int unknown : {99, 101, 199, 210, 40001}) {
        EXPECT_FALSE(t.handles(unknown)) << unknown;
        EXPECT_FALSE(t.update(unknown).enabled) << unknown;
        EXPECT_FALSE(t.execute(unknown)) << unknown;
    }
    // This registration has no update function, and the command counts as enabled. It covers 205
    // only, so 204 still reaches the action of the range.
    t.add(205, [&](int) { ran = 0; });
    EXPECT_TRUE(t.execute(205));
    EXPECT_EQ(ran, 0) << "the later registration wins";
    EXPECT_TRUE(t.execute(204));
    EXPECT_EQ(ran, 204) << "the rest of the range keeps its command";
}

// The built-in menu: five menus in order, every item id unique and below the system range,
// the commands the window carries present, and the submenus of the outline there.
TEST(MenuTemplate, BuiltInMenuHasTheOutlineAndUniqueIds) {
    const auto menu = parseMenuTemplate(builtInMenuTemplate());
    std::vector<std::string> tops;
    for (const auto& m : menu)
        tops.push_back(m.text);
    EXPECT_EQ(tops, (std::vector<std::string>{"&File", "&Options", "&Cheats", "&Tools", "&Help"}));

    std::set<int> ids;
    int items = 0;
    walkMenuItems(menu, [&](const MenuNode& n) {
        items++;
        EXPECT_TRUE(ids.insert(n.id).second) << "duplicate id " << n.id;
        EXPECT_GT(n.id, 0);
        EXPECT_LT(n.id, 0xF000);
        EXPECT_FALSE(n.text.empty());
    });
    EXPECT_GT(items, 300);
    for (int id : {cmd::OpenGbaRom, cmd::OpenGbxRom, cmd::RecentRom1, cmd::RecentRom10,
                   cmd::ClearRecentRoms, cmd::LockRecentRoms, cmd::Pause, cmd::Reset, cmd::Close,
                   cmd::Exit, cmd::WindowSize1x, cmd::WindowSize4x, cmd::FullScreen320,
                   cmd::FullScreen640, cmd::FullScreen800, cmd::FullScreenHideMenu, cmd::About})
        EXPECT_TRUE(ids.count(id)) << id;

    std::set<std::string> popups;
    // walkMenuItems skips popups, so this goes through the tree itself. It is a std::function
    // because the lambda has to call itself by name for the children.
    std::function<void(const std::vector<MenuNode>&)> collect = [&](const auto& nodes) {
        for (const auto& n : nodes)
            if (n.kind == MenuNode::Popup) {
                popups.insert(n.text);
                collect(n.children);
            }
    };
    collect(menu);
    for (const char* p :
         {"Rece&nt ROM", "&Load Game", "&Save Game",     "C&urrent Slot",    "&Input",
          "&Speed",      "&Video",     "&Render Method", "Pixel &Filter",    "&Audio",
          "&Emulation",  "Save &Type", "Gameboy &Mode",  "&Head-Up Display", "&Preferences",
          "&Debug",      "&GDB",       "&Lua Scripting", "&Movie",           "Screenshot &Format"})
        EXPECT_TRUE(popups.count(p)) << p;
}

// Nesting by indent, separators, and templates that are rejected whole.
TEST(MenuTemplate, ParsesNestingAndRejectsBadLines) {
    // Two spaces make one level, > opens a popup, - is a separator, and an item is an id followed
    // by its text. "3 Three" returns to the indent of One, so it belongs to A again, which ends up
    // with One, the separator, B and Three.
    const auto m =
        parseMenuTemplate(">A\n  1 One\n  -\n  >B\n    2 Two\n  3 Three\n>C\n  4 Four\n");
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(m[0].children.size(), 4u);
    EXPECT_EQ(m[0].children[1].kind, MenuNode::Separator);
    EXPECT_EQ(m[0].children[2].children[0].id, 2);
    EXPECT_EQ(m[0].children[3].text, "Three");
    std::vector<int> order;
    walkMenuItems(m, [&](const MenuNode& n) { order.push_back(n.id); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    // Several rows begin with a valid popup line, yet the result must be empty: one bad line drops
    // the whole template instead of leaving half a menu.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"1 Item at the top\n", "an item outside a popup"},
        {">A\n      1 Too deep\n", "indented past its popup"},
        {">A\n   1 Odd indent\n", "an odd indent"},
        {">A\n  x Not a number\n", "no id"},
        {">A\n  61440 System\n", "an id of the system range"},
        {">\n", "a popup without a name"},
    };
    for (const auto& b : bad)
        EXPECT_TRUE(parseMenuTemplate(b.text).empty()) << b.why;
}

TEST(AcceleratorKeys, BuiltInShortcutsAndTheirTexts) {
    EXPECT_EQ(findAcceleratorCommand('O', kModCtrl), cmd::OpenGbaRom);
    // Modifiers must match exactly, neither missing nor extra, and 0 means that no command is
    // bound.
    EXPECT_EQ(findAcceleratorCommand('O', 0), 0);
    EXPECT_EQ(findAcceleratorCommand('O', kModCtrl | kModShift), 0);
    EXPECT_EQ(findAcceleratorCommand(0x13, 0), cmd::Pause);
    EXPECT_EQ(findAcceleratorCommand(0x79, kModCtrl), cmd::RecentRom10);
    EXPECT_EQ(acceleratorText(cmd::OpenGbaRom), "Ctrl+O");
    EXPECT_EQ(acceleratorText(cmd::RecentRom10), "Ctrl+F10");
    EXPECT_EQ(acceleratorText(cmd::Pause), "Ctrl+P") << "the first binding names the command";
    EXPECT_EQ(acceleratorText(cmd::WindowSize1x), "");
    // Punctuation keys go by their place on the keyboard (X key codes 60 and 59).
    EXPECT_EQ(findAcceleratorCommand(oemVirtualKeyOfXKeycode(60), 0), cmd::FrameCounter);
    EXPECT_EQ(findAcceleratorCommand(oemVirtualKeyOfXKeycode(59), 0), cmd::InputDisplay);
    EXPECT_EQ(oemVirtualKeyOfXKeycode(38), 0) << "a letter's key is not punctuation";
    EXPECT_EQ(acceleratorText(cmd::FrameCounter), ".");
}

TEST(WindowGeometry, DrawAreasOfTheModes) {
    // The window modes multiply the picture by mode + 1, as in 160x144 times 4 for mode 3. The
    // full-screen modes take the smaller of the two ratios and cut fractions off: 240x160 on
    // 800x600 has 3.33 and 3.75, which gives 800x533. A maxScale of 2 limits that to 480x320, 0
    // sets no limit, and stretch fills the screen whatever the shape. A picture of no size must
    // give an empty area, not a division by zero.
    const struct {
        int mode, w, h, fsW, fsH;
        bool stretch;
        int maxScale, wantW, wantH;
    } cases[] = {
        {0, 240, 160, 0, 0, false, 0, 240, 160},     {1, 240, 160, 0, 0, false, 0, 480, 320},
        {3, 160, 144, 0, 0, false, 0, 640, 576},     {6, 240, 160, 800, 600, false, 0, 800, 533},
        {6, 240, 160, 800, 600, false, 2, 480, 320}, {5, 240, 160, 640, 480, false, 0, 640, 426},
        {5, 240, 160, 640, 480, true, 0, 640, 480},  {4, 256, 224, 320, 240, false, 0, 274, 240},
        {4, 0, 0, 320, 240, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const DrawArea d = drawAreaForMode(c.mode, c.w, c.h, c.fsW, c.fsH, c.stretch, c.maxScale);
        EXPECT_EQ(d.width, c.wantW) << "mode " << c.mode << " " << c.w << "x" << c.h;
        EXPECT_EQ(d.height, c.wantH) << "mode " << c.mode << " " << c.w << "x" << c.h;
    }
}

TEST(WindowGeometry, PresentRectanglesAndSizeCommands) {
    PresentRect r = presentRectFor(1, 10, 20, {480, 320}, 0, 0, false, 0);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 490);
    EXPECT_EQ(r.bottom, 340);
    // 640x480 with the menu hidden: centred vertically.
    r = presentRectFor(5, 0, 0, {640, 426}, 640, 480, false, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 27);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 453);
    // With 20 as the last argument the stretched picture starts 20 lines down but still ends at
    // 480, so it loses height instead of running off the screen.
    r = presentRectFor(5, 0, 0, {640, 480}, 640, 480, true, 20);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 480);

    // A window wider than its picture (the menu bar's width at 1x) keeps the game's shape.
    const struct {
        PresentRect in;
        int screenW, screenH;
        PresentRect out;
    } shapes[] = {
        {{0, 0, 261, 144}, 160, 144, {50, 0, 210, 144}}, // Game Boy at 1x under a wide menu
        {{0, 0, 261, 160}, 240, 160, {10, 0, 250, 160}}, // GBA
        {{0, 0, 480, 320}, 240, 160, {0, 0, 480, 320}},  // exact: unchanged
        {{0, 0, 320, 400}, 160, 144, {0, 56, 320, 344}}, // taller than wide: bars above and below
        {{0, 0, 0, 0}, 160, 144, {0, 0, 0, 0}},          // a minimised window
    };
    for (const auto& c : shapes) {
        // keepAspect shrinks one side and centres the result. In 320x400 the 160:144 shape needs
        // 320 * 144 / 160 = 288 lines, which leaves 112, so the picture lies from 56 to 344. An
        // odd remainder is rounded down: 261 - 160 = 101 puts the left edge at 50. An empty
        // rectangle has to come back empty.
        const PresentRect r = keepAspect(c.in, c.screenW, c.screenH);
        EXPECT_EQ(r.left, c.out.left) << c.in.right << "x" << c.in.bottom;
        EXPECT_EQ(r.top, c.out.top) << c.in.right << "x" << c.in.bottom;
        EXPECT_EQ(r.right, c.out.right) << c.in.right << "x" << c.in.bottom;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.in.right << "x" << c.in.bottom;
    }

    const struct {
        int id, mode;
        bool always;
        int fsW;
    } commands[] = {{cmd::WindowSize1x, 0, true, 1},
                    {cmd::WindowSize4x, 3, true, 1},
                    {cmd::FullScreen320, 4, false, 320},
                    {cmd::FullScreen640, 5, false, 640},
                    {cmd::FullScreen800, 6, false, 800},
                    {cmd::OtherFullScreen, 7, true, 1},
                    {12345, 0, false, 1}};
    for (const auto& c : commands) {
        // The outputs start with values that show whether they were written: always is the
        // opposite of what is expected, and a width still at 1 was left alone, as for the window
        // sizes. The unknown id 12345 returns mode 0 just as WindowSize1x does, so only always
        // tells the two results apart.
        bool always = !c.always;
        int w = 1, h = 1, depth = 1;
        EXPECT_EQ(videoModeForSizeCommand(c.id, always, w, h, depth), c.mode) << c.id;
        EXPECT_EQ(always, c.always) << c.id;
        EXPECT_EQ(w, c.fsW) << c.id;
    }
}

// Titles and names from files reach the toolkit bounded and as valid UTF-8.
TEST(DisplayText, BoundedAndValidUtf8) {
    // The text is cut first, at a zero byte or after max input bytes, and only then checked. If
    // what remains is not valid UTF-8 it is read as Latin-1, one character a byte: ab\xC3\xA9 cut
    // to 3 bytes ends in a lone \xC3, which becomes \xC3\x83. The result can therefore be longer
    // than max, here 4 bytes.
    const struct {
        std::string in;
        size_t max;
        std::string want;
    } cases[] = {
        {"POKEMON RUBY", 12, "POKEMON RUBY"},
        {std::string("ABC\0DEF", 7), 12, "ABC"},
        {"LONGER THAN TWELVE", 12, "LONGER THAN "},
        {"caf\xC3\xA9", 10, "caf\xC3\xA9"}, // valid UTF-8 kept
        {"caf\xE9", 10, "caf\xC3\xA9"},     // Latin-1 converted
        {"a\x01\x1F\x7F"
         "b",
         10, "a???b"},                             // control characters
        {"\xC3", 10, "\xC3\x83"},                  // a cut sequence is not UTF-8
        {"ab\xC3\xA9", 3, "ab\xC3\x83"},           // nor one the bound cut
        {"\xED\xA0\x80", 10, "\xC3\xAD\xC2\xA0?"}, // a surrogate is not either (0x80: C1)
        {"\xF0\x9F\x98\x80", 10, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        // Control characters are looked for among whole characters, not bytes, so the 0x80 at the
        // end of the valid four-byte sequence survives.
        const std::string got = boundedDisplayText(c.in, c.max);
        EXPECT_EQ(got, c.want) << c.in;
        EXPECT_TRUE(isValidUtf8(got)) << c.in;
    }
    EXPECT_FALSE(isValidUtf8("\xC0\x80")) << "an overlong form";
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")) << "above U+10FFFF";
}

TEST(FileTypeNames, TypeChangeRewritesTheTypedName) {
    // The extension starts at the first dot, not the last, so my.game.sav turns into my.dat. With
    // no name typed the result is a pattern such as *.png, or nothing when there is no extension
    // either.
    const struct {
        const char *typed, *ext, *want;
    } cases[] = {
        {"game.sgm", "", "game"},
        {"game", ".sgm", "game.sgm"},
        {"my.game.sav", ".dat", "my.dat"},
        {"", ".png", "*.png"},
        {"", "", ""},
        {"shot", "", "shot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNameForTypeChange(c.typed, c.ext), c.want) << c.typed;
    EXPECT_EQ(toolkitFilterText("Games|*.gba;*.gb|All|*.*||"), "Games|*.gba;*.gb|All|*.*");
}

TEST(RecentList, PushesMovesFreezesAndNamesItems) {
    appCore = AppCore{};
    auto& list = appCore.recentRoms;
    // Twelve pushes into ten places drop the oldest two, so 11 is in front and 2 at the end.
    for (int i = 0; i < 12; i++)
        pushRecentFile("/g/" + std::to_string(i) + ".gba");
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/g/11.gba");
    EXPECT_EQ(list.back(), "/g/2.gba");
    pushRecentFile("/g/11.gba");
    EXPECT_EQ(list.front(), "/g/11.gba");
    pushRecentFile("/g/5.gba");
    EXPECT_EQ(list.front(), "/g/5.gba");
    EXPECT_EQ(list[1], "/g/11.gba");
    EXPECT_EQ(list.size(), 10u) << "a move does not grow the list";
    EXPECT_EQ(std::count(list.begin(), list.end(), "/g/5.gba"), 1);
    pushRecentFile("/G/5.gba");
    EXPECT_EQ(list.front(), "/G/5.gba") << "case matters";

    appCore.recentFreeze = true;
    const auto before = list;
    pushRecentFile("/g/new.gba");
    EXPECT_EQ(list, before);

    list = {"/x/a&b.zip|inner/Game.gba", "/y/plain.gb"};
    bool enabled = false;
    EXPECT_EQ(recentItemText(1, enabled), "&1 - Game.gba");
    EXPECT_TRUE(enabled);
    list[0] = "/x/a&b.gba";
    // A single & marks the shortcut letter in a menu, so one in a file name is doubled to show as
    // itself. Item 10 has its mark on the 0, since 1 already belongs to the first item.
    EXPECT_EQ(recentItemText(1, enabled), "&1 - a&&b.gba");
    EXPECT_EQ(recentItemText(3, enabled), "&3 - No Recent ROM");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(recentItemText(10, enabled), "1&0 - No Recent ROM");
    appCore = AppCore{};
}

// "zub-over.ini": the section of a game code, missing keys as -1, and only valid values
// override.
TEST(GameOverrides, ReadsTheGameSectionAndKeepsInvalidValuesOut) {
    const std::string path = ::testing::TempDir() + "zub_over_test.ini";
    {
        std::ofstream f(path);
        f << "[AXVE]\nflashSize=131072\nrtcEnabled=1\nsaveType=3\n"
             "[BPEE]\nflashSize=4096\nsaveType=9\nrtcEnabled=0\nmirroringEnabled=1\n";
    }
    GameOverrides o = readGameOverrides(path, "AXVE");
    EXPECT_EQ(o.flashSize, 0x20000);
    EXPECT_EQ(o.mirroringEnabled, -1);
    // The first argument is the value that holds without an override. It comes back when the key
    // is missing (-1) or its value is not valid. An rtcEnabled of 0 is a real setting and turns
    // true into false, as BPEE shows.
    EXPECT_EQ(overriddenFlashSize(0x10000, o), 0x20000);
    EXPECT_EQ(overriddenSaveType(0, o), 3);
    EXPECT_TRUE(overriddenRtc(false, o));

    o = readGameOverrides(path, "BPEE");
    EXPECT_EQ(overriddenFlashSize(0x10000, o), 0x10000) << "4096 is no flash size";
    EXPECT_EQ(overriddenSaveType(2, o), 2) << "9 is no save type";
    EXPECT_FALSE(overriddenRtc(true, o));
    EXPECT_EQ(o.mirroringEnabled, 1);

    o = readGameOverrides(path, "ZZZZ");
    EXPECT_EQ(overriddenFlashSize(0x20000, o), 0x20000);
    EXPECT_TRUE(overriddenRtc(true, o));
    o = readGameOverrides(path + ".missing", "AXVE");
    EXPECT_EQ(o.flashSize, -1);

    EXPECT_EQ(gameCodeSection("AXVE"), "AXVE");
    // Each code holds a byte that has no place in a section name, such as the bracket that would
    // end it early. The literal with \xFF is in two parts because the A would otherwise be read as
    // a further hex digit.
    for (const char* bad : {"AX]E", "A\nVE", "AX E",
                            "\xFF"
                            "AVE",
                            "A=VE"})
        EXPECT_EQ(gameCodeSection(bad), "") << "a code must not pick a section by its bytes";

    // The code is read at 0xAC of the image.
    const std::string rom = ::testing::TempDir() + "zub_over_test.gba";
    {
        std::string image(0xC0, '\0');
        image.replace(0xAC, 4, "AXVE");
        std::ofstream(rom, std::ios::binary) << image;
    }
    EXPECT_EQ(readGameCodeSection(rom), "AXVE");
    { std::ofstream(rom, std::ios::binary) << std::string(0xAE, 'x'); }
    // The file now has 0xAE bytes, so only two of the four code bytes, at 0xAC and 0xAD, are
    // there.
    EXPECT_EQ(readGameCodeSection(rom), "") << "a short file has no code";
    std::remove(rom.c_str());
    std::remove(path.c_str());
}
