#include "app/debug_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"

void addDebugViewerCommands(CommandTable& c, const CommandHooks& hooks) {
    // Tool windows are windows beside the game's: not over a full-screen display.
    const auto inWindowMode = [](int, CommandUiState& state) {
        state.enabled = appCore.videoMode < 4;
    };
    const struct {
        int id;
        ViewerWindow window;
    } viewers[] = {
        {cmd::PaletteViewer, ViewerWindow::Palette},
        {cmd::MapViewer, ViewerWindow::Map},
        {cmd::TileViewer, ViewerWindow::Tile},
        {cmd::OamViewer, ViewerWindow::Oam},
    };
    for (const auto& v : viewers) {
        const ViewerWindow window = v.window;
        c.add(
            v.id,
            [hooks, window](int) {
                if (hooks.openViewer) hooks.openViewer(window);
            },
            inWindowMode);
    }
}
