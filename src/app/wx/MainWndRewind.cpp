// The main window's rewind commands (File menu) and frame-search commands (Tools menu).
#include "app/AppCore.h"
#include "app/dialogs/RewindInterval.h"
#include "app/snapshots.h"
#include "app/wx/MainWnd.h"

// Registers rewind and frame-search commands whose menu state is asked afresh from canRewind,
// canFrameSearch and appCore.frameSearchActive. Searching backwards needs a search already under
// way, while the next-frame command can be used without one.
void MainWnd::registerRewindCommands() {
    CommandTable& c = commands;
    c.add(
        40258, [](int) { rewindOneState(); },
        [](int, CommandUiState& s) { s.enabled = canRewind(); });
    c.add(40262, [this](int) {
        // The dialog gets the stored timer divided by six, so a rewindTimer of 60 is shown as
        // 10.0. Its result goes straight to applyRewindSettings.
        RewindInterval dialog(this, float(appCore.rewindTimer / 6.0), appCore.rewindSlots);
        applyRewindSettings(dialog.run());
    });

    checkItems_.insert(40432);
    c.add(
        40432, [](int) { frameSearchNext(); },
        [](int, CommandUiState& s) {
            s.enabled = canFrameSearch();
            s.checked = appCore.frameSearchActive;
        });
    c.add(
        40439, [](int) { frameSearchPrevious(); },
        [](int, CommandUiState& s) { s.enabled = canFrameSearch() && appCore.frameSearchActive; });
    c.add(
        40438, [](int) { frameSearchEnd(); },
        [](int, CommandUiState& s) { s.enabled = canFrameSearch(); });
}
