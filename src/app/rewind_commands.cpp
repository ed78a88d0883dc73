/*
 * Binds the rewind and frame-search commands to the snapshot functions and supplies the callbacks
 * that enable or check them.
 */
#include "app/rewind_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/snapshots.h"

void addRewindCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(
        cmd::Rewind, [](int) { rewindOneState(); },
        [](int, CommandUiState& s) { s.enabled = canRewind(); });
    // hooks is captured by value, because the command runs long after this call; without an editor
    // it does nothing.
    c.add(cmd::RewindSettings, [hooks](int) {
        if (hooks.editRewindSettings) applyRewindSettings(hooks.editRewindSettings());
    });

    c.add(
        cmd::FrameSearch, [](int) { frameSearchNext(); },
        [](int, CommandUiState& s) {
            s.enabled = canFrameSearch();
            s.checked = appCore.frameSearchActive;
        },
        kCheckable);
    // Stepping back also needs a search already under way.
    c.add(
        cmd::FrameSearchPrevious, [](int) { frameSearchPrevious(); },
        [](int, CommandUiState& s) { s.enabled = canFrameSearch() && appCore.frameSearchActive; });
    c.add(
        cmd::FrameSearchEnd, [](int) { frameSearchEnd(); },
        [](int, CommandUiState& s) { s.enabled = canFrameSearch(); });
}
