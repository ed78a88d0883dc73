// The Lua Script window's rules and the host's front-end hooks in the window program, over a
// GBA machine: the console trim, the buttons through a script's life, placement, the editor
// command lines, the Tools > Lua Scripting items, a dropped script, and that a closed window
// never hears from the host again.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/lua_window.h"
#include "app/tools_commands.h"
#include "gba_fixture.h"
#include "recording_hooks.h"
#include "services/lua/lua_host.h"
#include "services/system.h"

namespace {

struct FakeView : LuaScriptView {
    std::string console;
    LuaWindowButtons buttons = luaWindowNewButtons();
    int raised = 0;
    void appendConsole(const std::string& text) override { appendLuaConsoleText(console, text); }
    void clearConsole() override { console.clear(); }
    void showButtons(const LuaWindowButtons& b) override { buttons = b; }
    void raiseKeepingFocus() override { ++raised; }
};

std::string writeScript(const std::string& text) {
    static int count = 0;
    const std::string path = ::testing::TempDir() + "zub_lua_window_" + std::to_string(getpid()) +
                             "_" + std::to_string(count++) + ".lua";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

class LuaWindowTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        appCore = AppCore{};
        romLoaded = 1;
        machineKind = 0;
        forgetLuaWindowPosition();
        LuaWindowHooks h;
        h.openWindow = [this]() -> LuaScriptView* {
            ++windowsOpened;
            if (!view) view = new FakeView();
            return view;
        };
        h.keyDown = [this](int vk) { return vk == keyHeld; };
        h.mouse = [](int& x, int& y, int& w, int& hgt) {
            x = 240;
            y = 160;
            w = 480;
            hgt = 320;
        };
        h.aviFrameCount = [] { return 42; };
        h.aviSetPaused = [this](bool paused) { aviPaused = paused; };
        installLuaWindowHooks(h);
    }
    void TearDown() override {
        stopLuaScript();
        closeView();
        clearLuaWindowHooks();
        romLoaded = 0;
        appCore = AppCore{};
        GbaMachineTest::TearDown();
    }
    void closeView() {
        if (!view) return;
        luaScriptWindowClosing(view);
        delete view;
        view = nullptr;
    }
    FakeView* view = nullptr;
    int windowsOpened = 0;
    int keyHeld = 0;
    bool aviPaused = false;
};

} // namespace

// 300000 characters in small pieces: the console never holds much more than 250000, and
// once past 125000 never less; the newest text is always there.
TEST(LuaWindowConsole, TrimKeepsTheConsoleWithinItsBounds) {
    EXPECT_EQ(luaConsoleTrimCount(249999), 0u);
    EXPECT_EQ(luaConsoleTrimCount(250000), 125000u);
    EXPECT_EQ(luaConsoleTrimCount(250001), 125000u);
    for (const char* text : {"0123456789\n", "x"}) {
        const std::string piece = text;
        std::string console;
        size_t written = 0, most = 0;
        int trims = 0;
        while (written < 300000) {
            const size_t before = console.size();
            appendLuaConsoleText(console, piece);
            written += piece.size();
            if (console.size() < before) ++trims;
            most = std::max(most, console.size());
            if (written > 125000) {
                ASSERT_GE(console.size(), 125000u);
            }
        }
        EXPECT_LE(most, 250000u + piece.size());
        EXPECT_GE(console.size(), 125000u);
        EXPECT_LE(console.size(), 250000u);
        EXPECT_EQ(trims, 1);
        EXPECT_EQ(console.substr(console.size() - piece.size()), piece);
    }
}

TEST(LuaWindowRules, ButtonsPlacementEditorAndScriptNames) {
    const struct {
        LuaWindowButtons b;
        const char* run;
        bool stop, browse;
    } buttons[] = {{luaWindowNewButtons(), "Run", true, true},
                   {luaWindowRunningButtons(), "Restart", true, false},
                   {luaWindowIdleButtons(), "Run", false, true}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.b.runText, b.run);
        EXPECT_EQ(b.b.stopEnabled, b.stop);
        EXPECT_EQ(b.b.browseEnabled, b.browse);
    }

    forgetLuaWindowPosition();
    const struct {
        int left, top, right, width, screen, x, y;
    } places[] = {
        {100, 50, 600, 300, 1024, 600, 50},  // room on the right
        {500, 50, 1000, 300, 1024, 200, 50}, // on the left
        {200, 50, 900, 300, 1024, 200, 50},  // neither: at the main window's left
        {300, 0, 724, 300, 1024, 300, 0},    // both exactly at the edge: neither fits
    };
    for (const auto& p : places) {
        const LuaWindowPlace at = luaWindowPlacement(p.left, p.top, p.right, p.width, p.screen);
        EXPECT_EQ(at.x, p.x) << p.left;
        EXPECT_EQ(at.y, p.y) << p.left;
    }
    rememberLuaWindowPosition(33, 44);
    EXPECT_EQ(luaWindowPlacement(100, 50, 600, 300, 1024).x, 33);
    forgetLuaWindowPosition();

    // The path is one argument, whatever it holds; nothing goes through a shell.
    const std::string path = "/tmp/my \"odd\" script's; rm -rf x.lua";
    const auto plain = luaEditorCommands(path, nullptr);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], (std::vector<std::string>{"xdg-open", path}));
    const auto visual = luaEditorCommands(path, "  code --wait ");
    ASSERT_EQ(visual.size(), 2u);
    EXPECT_EQ(visual[0], plain[0]);
    EXPECT_EQ(visual[1], (std::vector<std::string>{"code", "--wait", path}));
    EXPECT_EQ(luaEditorCommands(path, "   ").size(), 1u);

    const struct {
        const char* path;
        bool script;
    } names[] = {{"a.lua", true},   {"/x/B.LUA", true}, {"lua", false},
                 {"a.luac", false}, {"a.zuf", false},   {".lua", true}};
    for (const auto& n : names)
        EXPECT_EQ(isLuaScriptFile(n.path), n.script) << n.path;

    const std::string readable = writeScript("");
    EXPECT_TRUE(luaScriptReadable(readable));
    EXPECT_FALSE(luaScriptReadable(readable + ".missing"));
    EXPECT_FALSE(luaScriptReadable(""));
    std::remove(readable.c_str());
}

// A script's life as the window sees it: started (Restart, console emptied), printing into
// the console, stopped (Run, raised); Run does nothing without a game.
TEST_F(LuaWindowTest, WindowFollowsTheScript) {
    const std::string script =
        writeScript("print('hello', 1) while true do emu.frameadvance() end");
    romLoaded = 0;
    EXPECT_FALSE(runLuaScriptFromWindow(script));
    EXPECT_FALSE(isLuaScriptLoaded());
    romLoaded = 1;

    ASSERT_TRUE(runLuaScriptFromWindow(script));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(view->console, "hello\t1\n");
    EXPECT_EQ(view->buttons.runText, "Restart");
    EXPECT_FALSE(view->buttons.browseEnabled);

    // Restart: the old script's stop, then the new start (console emptied again).
    ASSERT_TRUE(runLuaScriptFromWindow(script));
    EXPECT_EQ(view->raised, 1);
    EXPECT_EQ(view->console, "hello\t1\n");
    EXPECT_EQ(view->buttons.runText, "Restart");

    stopLuaScript();
    EXPECT_EQ(view->raised, 2);
    EXPECT_EQ(view->buttons.runText, "Run");
    EXPECT_FALSE(view->buttons.stopEnabled);
    EXPECT_TRUE(view->buttons.browseEnabled);
    std::remove(script.c_str());
}

// Closing the window stops a script that writes to it (its exit function runs), and the host
// forgets the window: nothing reaches it afterwards.
TEST_F(LuaWindowTest, ClosingTheWindowStopsItsScript) {
    const std::string script = writeScript(
        "emu.registerexit(function() print('bye') end) while true do emu.frameadvance() end");
    ASSERT_TRUE(runLuaScriptFromWindow(script));
    FakeView* first = view;
    ASSERT_NE(first, nullptr);
    luaScriptWindowClosing(first);
    EXPECT_FALSE(isLuaScriptLoaded());
    EXPECT_EQ(luaScriptWindow, nullptr);
    EXPECT_EQ(first->console, "bye\n");
    EXPECT_EQ(first->buttons.runText, "Run");
    view = nullptr;

    // The next start opens a new window; the closed one hears nothing.
    ASSERT_TRUE(runLuaScriptFromWindow(script));
    EXPECT_EQ(windowsOpened, 2);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, first);
    EXPECT_EQ(first->console, "bye\n");
    delete first;
    std::remove(script.c_str());
}

// input.get, avi, savestate slots and pause through the window program's hooks.
TEST_F(LuaWindowTest, ScriptTablesReachTheWindow) {
    appCore.loadedRomFileName = "/games/zub test.gba";
    keyHeld = 'A';
    const std::string script =
        writeScript("local k = input.get() print(k.A, k.B, k.xmouse, k.ymouse)"
                    " print(avi.framecount()) avi.pause()"
                    " print(getmetatable(savestate.create(3)) ~= nil)");
    ASSERT_TRUE(runLuaScriptFromWindow(script));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->console, "true\tnil\t120\t80\n42\ntrue\n");
    EXPECT_TRUE(aviPaused);
    std::remove(script.c_str());
}

TEST_F(LuaWindowTest, ScriptMenuItemsFollowTheWindow) {
    RecordingHooks recorder;
    CommandHooks hooks = recorder.hooks();
    bool open = false;
    int opened = 0, closed = 0;
    hooks.openLuaWindow = [&] {
        ++opened;
        open = true;
    };
    hooks.closeLuaWindow = [&] {
        ++closed;
        open = false;
    };
    hooks.luaWindowOpen = [&] { return open; };
    CommandTable table;
    addToolsCommands(table, hooks);
    EXPECT_TRUE(table.isCheckable(cmd::NewLuaScriptWindow));
    EXPECT_FALSE(table.update(cmd::NewLuaScriptWindow).checked);
    EXPECT_TRUE(table.update(cmd::NewLuaScriptWindow).enabled);
    EXPECT_FALSE(table.update(cmd::CloseAllLuaScripts).enabled);
    EXPECT_FALSE(table.execute(cmd::CloseAllLuaScripts));
    EXPECT_TRUE(table.execute(cmd::NewLuaScriptWindow));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(table.update(cmd::NewLuaScriptWindow).checked);
    EXPECT_TRUE(table.update(cmd::CloseAllLuaScripts).enabled);
    EXPECT_TRUE(table.execute(cmd::CloseAllLuaScripts));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(table.update(cmd::NewLuaScriptWindow).checked);
}

// A dropped script without a game asks for one first; a cancelled choice starts nothing.
TEST_F(LuaWindowTest, DroppedScriptNeedsAGame) {
    const std::string script = writeScript("print('dropped')");
    RecordingHooks recorder;
    romLoaded = 0;
    EXPECT_FALSE(openDroppedLuaScript(recorder.hooks(), script));
    EXPECT_TRUE(recorder.called("chooseFile"));
    EXPECT_FALSE(isLuaScriptLoaded());
    EXPECT_EQ(view, nullptr);

    romLoaded = 1;
    RecordingHooks withGame;
    EXPECT_TRUE(openDroppedLuaScript(withGame.hooks(), script));
    EXPECT_FALSE(withGame.called("chooseFile"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->console, "dropped\n");
    std::remove(script.c_str());
}
