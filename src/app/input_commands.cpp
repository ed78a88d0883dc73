#include "app/input_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"

namespace {

// The setup dialogs cannot show over the 320x240 full-screen mode.
void unlessSmallFullScreen(int, CommandUiState& s) {
    s.enabled = appCore.videoMode != 4;
}

} // namespace

void addInputSetupCommands(CommandTable& table, const CommandHooks& hooks) {
    table.addRange(
        cmd::ConfigureController1, cmd::ConfigureController4,
        [hooks](int id) {
            if (hooks.configureJoypad) hooks.configureJoypad(id - cmd::ConfigureController1);
        },
        unlessSmallFullScreen);
    table.add(
        cmd::MotionSensor,
        [hooks](int) {
            if (hooks.configureMotionSensor) hooks.configureMotionSensor();
        },
        unlessSmallFullScreen);
    table.add(
        cmd::CustomizeCommands,
        [hooks](int) {
            if (hooks.editKeyBindings) hooks.editKeyBindings();
            // In every case the menu is written again with the shortcuts now in force.
            if (hooks.reloadMenu) hooks.reloadMenu();
        },
        unlessSmallFullScreen);
    table.add(cmd::Minimize, [hooks](int) {
        if (hooks.minimizeWindow) hooks.minimizeWindow();
    });
    table.add(cmd::Maximize, [hooks](int) {
        if (hooks.maximizeWindow) hooks.maximizeWindow();
    });
}
