#include "app/video_commands.h"

#include <cstdio>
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

bool videoModeListed(int width, int height, int depth) {
    return (depth == 16 || depth == 24 || depth == 32) && width >= 640 && height >= 480;
}

std::string videoModeItemText(int width, int height, int depth) {
    char text[32];
    std::snprintf(text, sizeof text, "%4dx%4dx%2d", width, height, depth);
    return text;
}

std::vector<ListedVideoMode> fullScreenModeList(int desktopWidth, int desktopHeight, int depth) {
    static const int kSizes[][2] = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
        {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
        {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160}};
    std::vector<ListedVideoMode> list;
    bool desktopListed = false;
    for (const auto& size : kSizes) {
        if (size[0] > desktopWidth || size[1] > desktopHeight) continue;
        if (!videoModeListed(size[0], size[1], depth)) continue;
        desktopListed |= size[0] == desktopWidth && size[1] == desktopHeight;
        list.push_back(
            {videoModeItemText(size[0], size[1], depth), packScreenMode(depth, size[0], size[1])});
    }
    if (!desktopListed && videoModeListed(desktopWidth, desktopHeight, depth) &&
        desktopWidth <= 0xFFF && desktopHeight <= 0xFFF)
        list.push_back({videoModeItemText(desktopWidth, desktopHeight, depth),
                        packScreenMode(depth, desktopWidth, desktopHeight)});
    return list;
}
