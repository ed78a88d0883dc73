// Opening and closing a game without a window: kind, load, set-up, BIOS, reset, machine.

#include "app/open_game.h"

#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

void installMachine(int kind) {
    activeMachine = kind == 1 ? gbMachineOps : gbaMachineOps;
    machineKind = kind;
    romLoaded = 1;
}

} // namespace

bool openGameFile(const char* path, const GameBios& bios) {
    closeGame();
    const int kind = detectImageKind(path);
    if (kind < 0) {
        // A zip archive has already said what was wrong with it.
        if (!isZipName(path)) showErrorBox(50, "The file \"%s\" is an unsupported type.", path);
        return false;
    }
    machineKind = kind;
    if (kind == 1) {
        if (!gbOpenRomImage(path)) return false;
        installMachine(1);
        return true;
    }
    if (gbaLoadRom(path) == 0) return false;
    startGbaGame(bios);
    return true;
}

bool startGbaGame(const GameBios& bios) {
    gbaInit();
    const bool wanted = bios.use && bios.path && *bios.path;
    const bool loaded = loadBiosForInit(bios.path, bios.use);
    gbaReset();
    installMachine(0);
    return loaded || !wanted;
}

bool openGbGameImage(u8* image, int length) {
    closeGame();
    machineKind = 1;
    if (!gbLoadRomImage(image, length)) return false;
    installMachine(1);
    return true;
}

void closeGame() {
    if (romLoaded && activeMachine.shutDown) activeMachine.shutDown();
    romLoaded = 0;
    activeMachine = {};
}
