/*
 * Joins the Lua script host to the window program and holds the script window's own rules.
 * installLuaWindowHooks stores the window's hooks and fills luaFrontEnd with the small functions
 * below, which answer with a default when a hook is empty. Console output and start and stop
 * events reach the window only while openView points to it; openScriptWindow sets that pointer and
 * luaScriptWindowClosing clears it. The closing order matters, because stopping a script can call
 * back into the window.
 */
#include "app/lua_window.h"

#include <cstdio>
#include <cstring>

#include "app/AppCore.h"
#include "app/file_commands.h"
#include "app/frame_services.h"
#include "app/game_files.h"
#include "app/private_temp.h"
#include "app/rom_session.h"
#include "app/shell_ports.h"
#include "gb/gb_setup.h"
#include "gba/video_line.h"
#include "services/lua/lua_gui.h"
#include "services/lua/lua_host.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

LuaWindowHooks windowHooks;        // not saved: installed by the window program
bool positionKnown = false;        // not saved: session memory of the window's place
LuaWindowPlace lastPosition;       // not saved: as above
LuaScriptView* openView = nullptr; // not saved: the window the host writes to

LuaScriptView* viewOf(void* window) {
    // The host may still hold a window that closed since: only the open one is used.
    return window && window == openView ? static_cast<LuaScriptView*>(window) : nullptr;
}

// With no hook installed the answer is yes, and popup below likewise returns 0, its ok or yes.
bool askYesNo(const char* caption, const char* text) {
    return windowHooks.askYesNo ? windowHooks.askYesNo(caption, text) : true;
}

int popup(const char* caption, const char* text, int kind) {
    return windowHooks.popup ? windowHooks.popup(caption, text, kind) : 0;
}

void postMessage(const char* text, int milliseconds) {
    postScreenMessage(0, text, milliseconds);
}

void pause() {
    setEmulationPaused(true);
}

u32 readJoypad(int controller) {
    return shellPorts.input ? shellPorts.input->readJoypadBits(controller, false) : 0;
}

int defaultController() {
    return appCore.joypadDefault;
}

bool keyDown(int virtualKey) {
    return windowHooks.keyDown && windowHooks.keyDown(virtualKey);
}

void mouse(int* x, int* y, int* clientWidth, int* clientHeight) {
    *x = *y = *clientWidth = *clientHeight = 0;
    if (windowHooks.mouse) windowHooks.mouse(*x, *y, *clientWidth, *clientHeight);
}

int aviFrameCount() {
    return windowHooks.aviFrameCount ? windowHooks.aviFrameCount() : -1;
}

void aviSetPaused(bool paused) {
    if (windowHooks.aviSetPaused) windowHooks.aviSetPaused(paused);
}

bool makeTempFile(const char* prefix, char* path, int pathSize) {
    const std::string file = createPrivateTempFile(prefix);
    if (file.empty() || file.size() >= size_t(pathSize)) return false;
    std::snprintf(path, size_t(pathSize), "%s", file.c_str());
    return true;
}

bool stateSlotPath(int slot, char* path, int pathSize) {
    if (!romLoaded) return false;
    const std::string file = buildStateSlotPath(appCore.loadedRomFileName, slot);
    // The path needs room for its closing zero: with pathSize 64 a path of 63 characters fits and
    // one of 64 is refused. It is refused rather than cut, since a cut path would name another
    // file.
    if (file.empty() || file.size() >= size_t(pathSize)) return false;
    std::snprintf(path, size_t(pathSize), "%s", file.c_str());
    return true;
}

void* openScriptWindow() {
    if (!windowHooks.openWindow) return nullptr;
    // viewOf accepts only this pointer, so output reaches the window from here on; a null result
    // leaves the output going to standard output.
    openView = windowHooks.openWindow();
    return openView;
}

void windowOutput(void* window, const char* text) {
    if (LuaScriptView* view = viewOf(window))
        view->appendConsole(text);
    else
        std::fputs(text, stdout);
}

void windowStarted(void* window) {
    if (LuaScriptView* view = viewOf(window)) {
        view->showButtons(luaWindowRunningButtons());
        view->clearConsole();
    }
}

void windowStopped(void* window) {
    if (LuaScriptView* view = viewOf(window)) {
        view->raiseKeepingFocus();
        view->showButtons(luaWindowIdleButtons());
    }
}

} // namespace

size_t luaConsoleTrimCount(size_t length) {
    // A length of 249999 trims nothing and 250000 trims 125000. The length is taken before the new
    // text is added, so a console can stand above the limit until the next append.
    return length > kLuaConsoleLimit ? length / 2 : 0;
}

void appendLuaConsoleText(std::string& console, const std::string& text) {
    console.erase(0, luaConsoleTrimCount(console.size()));
    console += text;
}

LuaWindowButtons luaWindowNewButtons() {
    return {"Run", true, true};
}

LuaWindowButtons luaWindowRunningButtons() {
    return {"Restart", true, false};
}

LuaWindowButtons luaWindowIdleButtons() {
    return {"Run", false, true};
}

LuaWindowPlace luaWindowPlacement(int mainLeft, int mainTop, int mainRight, int windowWidth,
                                  int screenWidth) {
    if (positionKnown) return lastPosition;
    // With the main window from 400 to 900 and a script window 300 wide, a screen of 1280 gives x
    // = 900, since 1200 is below 1280. A screen of 1100 gives x = 100 on the left. Both tests are
    // strict, so a window that would exactly touch the screen edge does not count as fitting.
    if (mainRight + windowWidth < screenWidth) return {mainRight, mainTop};
    if (mainLeft - windowWidth > 0) return {mainLeft - windowWidth, mainTop};
    return {mainLeft, mainTop};
}

void rememberLuaWindowPosition(int x, int y) {
    lastPosition = {x, y};
    positionKnown = true;
}

void forgetLuaWindowPosition() {
    positionKnown = false;
}

std::vector<std::vector<std::string>> luaEditorCommands(const std::string& path,
                                                        const char* visual) {
    std::vector<std::vector<std::string>> commands = {{"xdg-open", path}};
    if (visual && *visual) {
        std::vector<std::string> words;
        std::string word;
        for (const char* p = visual;; p++) {
            // The closing zero counts as a blank, so the last word is stored before the loop ends.
            // Runs of blanks give no empty words, and quotes have no meaning: "edit  -w" becomes
            // "edit" and "-w", with the path added after them.
            if (*p == ' ' || *p == '\t' || *p == 0) {
                if (!word.empty()) words.push_back(word);
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
        // A value of blanks alone has no program to start, so only the opener remains.
        if (!words.empty()) {
            words.push_back(path);
            commands.push_back(words);
        }
    }
    return commands;
}

bool luaScriptReadable(const std::string& path) {
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void installLuaWindowHooks(const LuaWindowHooks& hooks) {
    windowHooks = hooks;
    LuaFrontEnd& f = luaFrontEnd;
    // Starting from a fresh LuaFrontEnd keeps nothing from an earlier installation in members not
    // set below.
    f = LuaFrontEnd{};
    f.askYesNo = askYesNo;
    f.popup = popup;
    f.postMessage = postMessage;
    f.pause = pause;
    f.redraw = redrawFrameWithLuaGui;
    f.readJoypad = readJoypad;
    f.defaultController = defaultController;
    f.keyDown = keyDown;
    f.mouse = mouse;
    f.aviFrameCount = aviFrameCount;
    f.aviSetPaused = aviSetPaused;
    f.makeTempFile = makeTempFile;
    f.stateSlotPath = stateSlotPath;
    f.openScriptWindow = openScriptWindow;
    f.windowOutput = windowOutput;
    f.windowStarted = windowStarted;
    f.windowStopped = windowStopped;
}

void clearLuaWindowHooks() {
    // This comes before the hooks are emptied, so a script stopped here still finds them in place,
    // and its stop event can still reach the open window.
    if (openView) luaScriptWindowClosing(openView);
    windowHooks = LuaWindowHooks{};
    luaFrontEnd = LuaFrontEnd{};
    // Output of a script that outlives the window program's hooks goes to standard output.
    luaOutputCallback = nullptr;
    luaStartCallback = nullptr;
    luaStopCallback = nullptr;
    luaScriptWindow = nullptr;
}

bool runLuaScriptFromWindow(const std::string& path) {
    if (!romLoaded) return false;
    return startLuaScript(path.c_str());
}

void luaScriptWindowClosing(LuaScriptView* view, bool usable) {
    if (!view) return;
    // When the window is already being destroyed, openView goes before the stop, so windowStopped
    // finds no view and leaves it alone. For a usable window it stays until the stop is done, so
    // the buttons change and the window is raised.
    if (!usable && openView == view) openView = nullptr;
    if (luaScriptWindow == view && isLuaScriptLoaded()) stopLuaScript();
    if (luaScriptWindow == view) luaScriptWindow = nullptr;
    if (openView == view) openView = nullptr;
}

void redrawFrameWithLuaGui() {
    if (!romLoaded || !screenBuffer || appCore.quitting) return;
    int width, height;
    getSystemScreenSize(width, height);
    const bool bordered = machineKind == 1 && gbBorderShown;
    const int areaWidth = machineKind == 1 ? 160 : 240, areaHeight = machineKind == 1 ? 144 : 160;
    // The border surrounds the 160 by 144 picture in a 256 by 224 frame: (256 - 160) / 2 = 48
    // columns and (224 - 144) / 2 = 40 rows.
    const int areaX = bordered ? 48 : 0, areaY = bordered ? 40 : 0;
    const int bytesPerPixel = screenBitsPerPixel / 8;
    const int pitch = screenRowStride(width);
    u8* picture = screenBuffer + screenTopRows() * pitch;
    // The script draws only on the game's area. With the border at 32 bits per pixel, drawing
    // starts 40 rows down and 48 * 4 = 192 bytes in.
    renderLuaGui(picture + areaY * pitch + areaX * bytesPerPixel, width, areaWidth, areaHeight);
    luaGuiDirty = 0;
    presentFrameAndRefresh();
}

bool isLuaScriptFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // Only A to Z are folded, so the result does not depend on the locale; "Test.LUA" passes.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".lua";
}

bool openDroppedLuaScript(const CommandHooks& hooks, const std::string& path) {
    if (!romLoaded) {
        if (!chooseRomFile(hooks, false)) return false;
        // A successful return is not enough by itself: romLoaded is checked again so that the
        // script starts only with a game present.
        if (!openRomFile(false) || !romLoaded) return false;
    }
    return startLuaScript(path.c_str());
}
