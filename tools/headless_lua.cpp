/*
 * Gives the Lua script host its front-end services when there is no window. Installing them stores
 * the slot path base and the key reader in file-level variables, because the services are plain
 * function pointers and cannot capture state.
 */
#include "headless_lua.h"

#include <cstdio>

#include "app/private_temp.h"
#include "services/lua/lua_host.h"

namespace {

std::string slotBase;                   // the ROM's path without its extension
std::function<u32(int)> headlessJoypad; // the runner's held keys

u32 readJoypad(int controller) {
    return headlessJoypad ? headlessJoypad(controller) : 0;
}

bool makeTempFile(const char* prefix, char* path, int pathSize) {
    const std::string file = createPrivateTempFile(prefix);
    if (file.empty() || int(file.size()) >= pathSize) return false;
    std::snprintf(path, size_t(pathSize), "%s", file.c_str());
    return true;
}

bool stateSlotPath(int slot, char* path, int pathSize) {
    // snprintf returns the length the whole path needs, so a result of pathSize or more means it
    // was cut off.
    const int written = std::snprintf(path, size_t(pathSize), "%s%d.sgm", slotBase.c_str(), slot);
    return written > 0 && written < pathSize;
}

void postMessage(const char* text, int) {
    std::printf("%.40s\n", text);
}

} // namespace

void installHeadlessLuaFrontEnd(const std::string& romPath, std::function<u32(int)> joypad) {
    const size_t slash = romPath.find_last_of('/');
    const size_t dot = romPath.find_last_of('.');
    // A dot counts only after the last slash: "roms/game.gba" gives "roms/game1.sgm" for slot 1,
    // while "my.roms/game" keeps its full path.
    slotBase = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                   ? romPath.substr(0, dot)
                   : romPath;
    headlessJoypad = std::move(joypad);
    luaFrontEnd = LuaFrontEnd{};
    luaFrontEnd.readJoypad = readJoypad;
    luaFrontEnd.makeTempFile = makeTempFile;
    luaFrontEnd.stateSlotPath = stateSlotPath;
    luaFrontEnd.postMessage = postMessage;
}
