// Opening and closing a game without a window: kind, load, set-up, BIOS, reset, machine.

#include "app/open_game.h"

#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/flash.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

void installMachine(int kind) {
    activeMachine = kind == 1 ? gbMachineOps : gbaMachineOps;
    machineKind = kind;
    romLoaded = 1;
}

} // namespace

std::string ipsPatchPathFor(const char* imagePath) {
    char plain[4096];
    stripGzipExtension(imagePath, plain, sizeof plain);
    std::string name = plain;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + ".ips";
}

bool openGameFile(const char* path, const GameBios& bios, const GameSettings& settings) {
    closeGame();
    const int kind = detectImageKind(path);
    if (kind < 0) {
        // A zip archive has already said what was wrong with it.
        if (!isZipName(path)) showErrorBox(50, "The file \"%s\" is an unsupported type.", path);
        return false;
    }
    machineKind = kind;
    const std::string patch = settings.autoIps ? ipsPatchPathFor(path) : std::string();
    if (kind == 1) {
        if (!gbOpenRomImage(path)) return false;
        if (!patch.empty()) {
            int size = gbCartRomLength;
            applyIpsPatch(patch.c_str(), &gbCartRom, &size);
            // A patch that grew the image: the cartridge is set up again for its new size.
            if (size != gbCartRomLength) {
                gbCartRomLength = size;
                if (!gbConfigureCartridge()) {
                    gbShutDown();
                    return false;
                }
            }
        }
        installMachine(1);
        return true;
    }
    if (gbaLoadRom(path) == 0) return false;
    if (settings.flashSize) gbaSetFlashSize(settings.flashSize);
    if (!patch.empty()) {
        // The whole cartridge area is there to patch: nothing is reallocated.
        int size = int(kRomSize);
        applyIpsPatch(patch.c_str(), &romBuffer, &size);
    }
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
