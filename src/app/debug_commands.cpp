/*
 * Registers the debug viewers in the command table, each as an action with an enabling rule. The
 * actions look up the machine kind when they run, so one command serves GBA and Game Boy games
 * alike, and they do nothing when the openDebugWindow hook is empty. The rules read the video mode
 * and the loaded machine anew on each call.
 */
#include "app/debug_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "services/system.h"

namespace {

// Full-screen modes start at 4.
constexpr int kFirstFullScreenMode = 4;

bool inWindowMode() {
    return appCore.videoMode < kFirstFullScreenMode;
}

bool gameBoyMachine() {
    return machineKind == 1;
}

} // namespace

void addDebugCommands(CommandTable& c, const CommandHooks& hooks) {
    // Each action holds its own copy of the hooks, so it does not depend on the caller's object
    // staying alive.
    const auto open = [hooks](DebugWindow gba, DebugWindow gb) {
        return [hooks, gba, gb](int) {
            if (hooks.openDebugWindow) hooks.openDebugWindow(gameBoyMachine() ? gb : gba);
        };
    };
    const auto windowModes = [](int, CommandUiState& s) { s.enabled = inWindowMode(); };
    c.add(cmd::Disassemble, open(DebugWindow::GbaDisassembly, DebugWindow::GbDisassembly),
          windowModes);
    c.add(cmd::Logging, open(DebugWindow::Logging, DebugWindow::Logging), windowModes);
    c.add(cmd::MemoryViewer, open(DebugWindow::GbaMemoryViewer, DebugWindow::GbMemoryViewer),
          windowModes);
    c.add(cmd::PaletteViewer, open(DebugWindow::GbaPaletteViewer, DebugWindow::GbPaletteViewer),
          windowModes);
    c.add(cmd::MapViewer, open(DebugWindow::GbaMapViewer, DebugWindow::GbMapViewer), windowModes);
    c.add(cmd::TileViewer, open(DebugWindow::GbaTileViewer, DebugWindow::GbTileViewer),
          windowModes);
    c.add(cmd::OamViewer, open(DebugWindow::GbaOamViewer, DebugWindow::GbOamViewer), windowModes);
    c.add(
        cmd::IoViewer,
        [hooks](int) {
            if (hooks.openDebugWindow && !gameBoyMachine())
                hooks.openDebugWindow(DebugWindow::IoViewer);
        },
        [](int, CommandUiState& s) {
            // The machine kind counts only while a game is loaded.
            s.enabled = inWindowMode() && !(romLoaded && gameBoyMachine());
        });
}
