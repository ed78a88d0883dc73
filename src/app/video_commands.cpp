#include "app/video_commands.h"

#include <cstdlib>

#include "gba/io_registers.h"
#include "services/system.h"

int layerBitOfCommand(int id) {
    return id >= 40127 && id <= 40134 ? 0x100 << (id - 40127) : 0;
}

bool layerUsableOnGameBoy(int id) {
    return id == 40127 || id == 40131 || id == 40132;
}

void toggleUserLayer(int id) {
    const int bit = layerBitOfCommand(id);
    if (!bit) return;
    userLayerMask ^= bit;
    activeLayers = u16(DISPCNT & userLayerMask);
    for (int bg = 0; bg < 4; bg++)
        if (!(activeLayers & (0x100 << bg)))
            for (u32& pixel : bgLineBuffers[bg])
                pixel = kTransparentPixel;
}

int parseMaxScale(const std::string& text) {
    const long value = std::atol(text.c_str());
    return value < 0 || value > 0xFFFF ? 0 : int(value);
}

int modeConfirmTick(int& count) {
    if (count > 0) count--;
    return count;
}
