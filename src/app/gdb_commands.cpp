#include "app/gdb_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/file_commands.h"
#include "app/open_game.h"
#include "app/rom_session.h"
#include "debug/gdb_connection.h"
#include "debug/gdb_stub.h"
#include "gba/cpu/cpu_state.h"
#include "gba/machine_setup.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

bool windowMode() {
    return appCore.videoMode < 4;
}

bool connected() {
    return gdbRemoteSocket != -1;
}

} // namespace

bool startEmptyGbaMachine() {
    machineKind = 0;
    appCore.loadedRomFileName = "\\gnu_stub";
    if (gbaLoadRom(nullptr) == 0) return false;
    const GameBios bios{appCore.biosFileName.c_str(), appCore.useBios};
    startGbaGame(bios);
    return true;
}

void addGdbCommands(CommandTable& c, const CommandHooks& hooks) {
    const auto whenFree = [](int, CommandUiState& s) { s.enabled = windowMode() && !connected(); };
    const auto whenConnected = [](int, CommandUiState& s) {
        s.enabled = windowMode() && connected();
    };
    c.add(
        cmd::GdbWaitForConnection,
        [hooks](int) {
            if (!hooks.connectGdb || !hooks.connectGdb()) return;
            // The game that ran is closed as any other close does it: battery, cheat list
            // and movie are put away before the empty machine takes its place.
            closeRomFile(false);
            if (!startEmptyGbaMachine()) {
                disconnectGdbClient();
                return;
            }
            gdbInControl = 1;
            romLoaded = 1;
        },
        whenFree);
    c.add(
        cmd::GdbLoadAndWait,
        [hooks](int) {
            if (!chooseRomFile(hooks, false) || !openRomFile(false)) return;
            if (machineKind == 1) {
                showErrorBox(130, "Error: not a GBA image");
                closeRomFile(false);
                return;
            }
            if (!hooks.connectGdb || !hooks.connectGdb()) return;
            gdbInControl = 1;
            romLoaded = 1;
        },
        whenFree);
    c.add(
        cmd::GdbBreak,
        [](int) {
            gdbInControl = 1;
            // A debugger waiting on a "continue" is told the program stopped, as for an
            // interrupt it sent itself.
            gdbLastSignal = 2;
            gdbReplyPending = 1;
            // The pipeline has fetched ahead; the debugger is shown the instruction that
            // runs next.
            const u32 step = inArmState ? 4 : 2;
            armPipelinePc -= step;
            armRegisterFile[15] -= step;
        },
        whenConnected);
    c.add(
        cmd::GdbDisconnect, [](int) { disconnectGdbClient(); }, whenConnected);
}
