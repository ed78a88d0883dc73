/*
 * Registers the screenshot and script-window commands as handlers with optional rules for their
 * menu state. The lambdas keep their own copies of the hooks and test each hook before calling it,
 * so an unset one turns its command into a no-op.
 */
#include "app/tools_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/game_data_commands.h"
#include "app/state_commands.h"

void addToolsCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(
        cmd::ScreenshotCapture,
        [hooks](int) {
            if (!hooks.chooseFile) return;
            const bool bmp = appCore.captureFormat == 1;
            FileChoice choice = gameFileChoice("captureDir", bmp ? ".bmp" : ".png", 107, 91, true);
            // Filter indexes count from 1 in the order of text 107: PNG, then BMP. The dialog
            // returns the index finally chosen, and that one goes to the save.
            choice.filterIndex = bmp ? 2 : 1;
            choice.defaultExtension = bmp ? "BMP" : "PNG";
            choice.extensions = {".png", ".bmp"};
            const ChosenFile chosen = hooks.chooseFile(choice);
            if (!chosen.path.empty()) saveChosenScreenshot(chosen.path, chosen.filterIndex);
        },
        {}, kNeedsGame);
    c.addChoice(cmd::CaptureFormatPng, appCore.captureFormat, 0);
    c.addChoice(cmd::CaptureFormatBmp, appCore.captureFormat, 1);
    addLuaScriptCommands(c, hooks);
}

void addLuaScriptCommands(CommandTable& c, const CommandHooks& hooks) {
    // An unset luaWindowOpen hook counts as closed.
    auto open = [hooks] { return hooks.luaWindowOpen && hooks.luaWindowOpen(); };
    c.add(
        cmd::NewLuaScriptWindow,
        [hooks](int) {
            if (hooks.openLuaWindow) hooks.openLuaWindow();
        },
        [open](int, CommandUiState& s) { s.checked = open(); }, kCheckable);
    c.add(
        cmd::CloseAllLuaScripts,
        [hooks, open](int) {
            if (open() && hooks.closeLuaWindow) hooks.closeLuaWindow();
        },
        [open](int, CommandUiState& s) { s.enabled = open(); });
}
