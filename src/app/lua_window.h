#pragma once
// The Lua Script window's rules, without a toolkit: the console's trim, the Run/Stop/Browse
// states, where the window opens, the editor's command lines, a dropped script, and the
// host's front-end hooks (services/lua/lua_host.h LuaFrontEnd) in the window program. The
// wx dialog (dialogs/LuaScript) only shows them.
//
// One script window exists at a time. The host keeps a pointer to it (luaScriptWindow);
// the window clears that pointer when it closes, and a script that runs when its window
// closes is stopped first, so the host never calls into a closed window.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/command_hooks.h"
#include "gba/types.h"

// ---- Console

// The console holds at most this many characters before the older half goes.
constexpr size_t kLuaConsoleLimit = 249999;
// Characters to delete from the console's start before text is appended to a console of
// this length: its first half once it holds more than the limit, else none.
size_t luaConsoleTrimCount(size_t length);
// The console rule on a string (what the window does to its text control).
void appendLuaConsoleText(std::string& console, const std::string& text);

// ---- Buttons

struct LuaWindowButtons {
    std::string runText; // "Run" or "Restart"
    bool stopEnabled = true;
    bool browseEnabled = true;
};
// A new window: Run, Stop and Browse enabled, whatever the host does.
LuaWindowButtons luaWindowNewButtons();
// A script started: Restart, Stop enabled, Browse disabled.
LuaWindowButtons luaWindowRunningButtons();
// The script stopped: Run, Stop disabled, Browse enabled.
LuaWindowButtons luaWindowIdleButtons();

// ---- Placement

struct LuaWindowPlace {
    int x = 0, y = 0;
};
// At the main window's top: to its right when it fits on the screen, else to its left when
// that stays on the screen, else at the main window's left. A position the user gave the
// window earlier in the session wins (the window reopens where it was).
LuaWindowPlace luaWindowPlacement(int mainLeft, int mainTop, int mainRight, int windowWidth,
                                  int screenWidth);
// Where the user left the window last (moved or closed); used by the next opening.
void rememberLuaWindowPosition(int x, int y);
void forgetLuaWindowPosition();

// ---- Edit

// The command lines that open a script in the user's editor, tried in order until one
// starts: the desktop's opener (its editor for the file's type) with the path, then
// $VISUAL (split at blanks, never through a shell) with the path. The opener comes first:
// a program without a terminal cannot show the terminal editor $VISUAL often names. Each entry is
// an argument array; the path is one argument whatever it holds (blanks, quotes).
std::vector<std::vector<std::string>> luaEditorCommands(const std::string& path,
                                                        const char* visual);
// Whether Edit is offered for the path: the file can be opened for reading.
bool luaScriptReadable(const std::string& path);

// ---- The window as the rules see it

class LuaScriptView {
public:
    virtual ~LuaScriptView() = default;
    virtual void appendConsole(const std::string& text) = 0;
    virtual void clearConsole() = 0;
    virtual void showButtons(const LuaWindowButtons& buttons) = 0;
    // Raises the window; when the main window had the focus it gets it back.
    virtual void raiseKeepingFocus() = 0;
};

// What the window program answers for the host (installed once the main window exists).
struct LuaWindowHooks {
    // The one script window, created (owner the main window) when none exists.
    std::function<LuaScriptView*()> openWindow;
    // A Yes/No question on the main window.
    std::function<bool(const std::string& caption, const std::string& text)> askYesNo;
    // gui.popup: kind 0 ok, 1 yes/no, 2 yes/no/cancel; returns 0 ok/yes, 1 no, 2 cancel.
    std::function<int(const std::string& caption, const std::string& text, int kind)> popup;
    // A Windows virtual-key code is down (locks: toggled on).
    std::function<bool(int virtualKey)> keyDown;
    // The mouse in the main window's client area and that area's size.
    std::function<void(int& x, int& y, int& clientWidth, int& clientHeight)> mouse;
    // The AVI recorder: frames written, -1 without one; pausing it.
    std::function<int()> aviFrameCount;
    std::function<void(bool paused)> aviSetPaused;
};

// Fills luaFrontEnd: the window's answers above, and what the shell answers itself
// (messages, pause, redraw, the live joypad, the default controller, temporary and slot
// files, the console callbacks on the view).
void installLuaWindowHooks(const LuaWindowHooks& hooks);
// The window program is going: the host keeps no hook into it.
void clearLuaWindowHooks();

// The window's own events.
// Run / Restart: starts the path when a game runs; nothing otherwise.
bool runLuaScriptFromWindow(const std::string& path);
// The window closes: a script whose output goes to it is stopped first, then the host
// forgets the window. The stop callback still reaches a window that is usable (closing by
// its close box), not one already being destroyed.
void luaScriptWindowClosing(LuaScriptView* view, bool usable = true);

// The frame drawn again with the script's drawing (after a start, while paused), in the
// same place showEmulatedFrame puts it.
void redrawFrameWithLuaGui();

// The path ends in ".lua", in any case.
bool isLuaScriptFile(const std::string& path);
// A ".lua" dropped on the main window: without a running game a GBA game is asked for and
// opened first (cancel or failure ends); then the script starts, its window opening.
// True when the script started.
bool openDroppedLuaScript(const CommandHooks& hooks, const std::string& path);
