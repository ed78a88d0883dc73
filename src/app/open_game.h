#pragma once

// The one road, without a window, by which a cartridge image becomes the running game: the
// machine is chosen from the image, loaded, set up and reset, and installed as the active
// machine. The window, the headless runner and the test fixtures all open games through it;
// the window adds its own steps (archives, patches, settings, battery, sound) around it.

#include <string>

#include "gba/types.h"

// How the GBA boots: the BIOS file and whether to use it. Without one (or when it cannot be
// read) the built-in BIOS is used.
struct GameBios {
    const char* path = nullptr;
    bool use = false;
};

// The settings a game is opened with.
struct GameSettings {
    // Applies the IPS patch named after the image (ipsPatchPathFor) when that file exists.
    bool autoIps = true;
    // GBA flash chip size before any battery file says otherwise: 0x10000 or 0x20000 bytes;
    // 0 keeps the machine's default of 64 KB.
    int flashSize = 0;
};

// Opens the image file at path: its kind is detected, the machine loads it, its IPS patch is
// applied, and for the GBA the flash size is set and the machine is initialised, given its
// BIOS and reset. On success romLoaded is 1, machineKind the machine and activeMachine its
// table. On failure (a file of neither kind: error box 50; a loader failure: the loader's
// own message) false comes back; a game running before is shut down either way, so no game
// is left loaded.
bool openGameFile(const char* path, const GameBios& bios = {}, const GameSettings& settings = {});

// The IPS patch of an image: beside it, named after it with ".ips" in place of its
// extension (and of a ".gz" after it): "game.ips" for "game.gba" or "game.gbc.gz".
std::string ipsPatchPathFor(const char* imagePath);

// The GBA steps after the ROM is in place (gbaLoadRom done, romBuffer filled): init, BIOS,
// reset, active machine. Returns false only when a wanted BIOS file could not be used (the
// game still runs, on the built-in BIOS).
bool startGbaGame(const GameBios& bios = {});

// Opens a Game Boy image held in memory (new[]-allocated; the machine owns it from here).
bool openGbGameImage(u8* image, int length);

// Shuts the running game down and leaves none loaded; nothing when none runs.
void closeGame();
