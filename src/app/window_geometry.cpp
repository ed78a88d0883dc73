/*
 * Works out window geometry from plain numbers and keeps no state. A size command becomes a video
 * mode, the mode becomes a draw area, and the draw area is placed as a presentation rectangle. For
 * a windowed mode, that rectangle can then be cut to the screen's shape.
 */
#include "app/window_geometry.h"

#include <algorithm>

DrawArea drawAreaForMode(int videoMode, int screenWidth, int screenHeight, int fsWidth,
                         int fsHeight, bool stretch, int fsMaxScale) {
    if (!isFullScreenMode(videoMode)) {
        const int scale = std::clamp(videoMode, 0, 3) + 1;
        return {screenWidth * scale, screenHeight * scale};
    }
    if (stretch) return {fsWidth, fsHeight};
    if (screenWidth <= 0 || screenHeight <= 0) return {0, 0};
    // The smaller ratio keeps both sides inside the screen: 240 by 160 on 1920 by 1080 gives 8 and
    // 6.75, so 1620 by 1080.
    double scale = std::min(double(fsWidth) / screenWidth, double(fsHeight) / screenHeight);
    if (fsMaxScale > 0 && fsMaxScale < scale) scale = fsMaxScale;
    return {int(screenWidth * scale), int(screenHeight * scale)};
}

PresentRect presentRectFor(int videoMode, int originX, int originY, DrawArea draw, int fsWidth,
                           int fsHeight, bool stretch, int menuHeight) {
    PresentRect r{originX, originY, originX + draw.width, originY + draw.height};
    if (!isFullScreenMode(videoMode)) return r;
    if (stretch) return {0, menuHeight, fsWidth, fsHeight};
    const int dx = (fsWidth - draw.width) / 2;
    const int dy = (fsHeight - draw.height) / 2;
    r.left += dx;
    r.right += dx;
    r.bottom += dy;
    r.top += dy - 2 * menuHeight;
    return r;
}

PresentRect keepAspect(PresentRect r, int screenWidth, int screenHeight) {
    const long long w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || screenWidth <= 0 || screenHeight <= 0) return r;
    // The side that limits the picture keeps its length; the other is cut to the shape.
    long long fitW = w, fitH = h;
    // Cross-multiplying compares the shapes without rounding. For r 300 by 160 and a 240 by 160
    // screen, 48000 exceeds 38400, so the width becomes 240 and left moves by 30.
    if (w * screenHeight > h * screenWidth)
        fitW = h * screenWidth / screenHeight;
    else
        fitH = w * screenHeight / screenWidth;
    const int left = r.left + int((w - fitW) / 2), top = r.top + int((h - fitH) / 2);
    return {left, top, left + int(fitW), top + int(fitH)};
}

int videoModeForSizeCommand(int id, bool& alwaysApply, int& fsWidth, int& fsHeight,
                            int& fsColorDepth) {
    alwaysApply = true;
    switch (id) {
    case 40010: return 0;
    case 40011: return 1;
    case 40012: return 2;
    case 40013: return 3;
    case 40191: return 7;
    case 40076:
    case 40077:
    case 40164: {
        alwaysApply = false;
        static const int sizes[3][2] = {{320, 240}, {640, 480}, {800, 600}};
        // The index picks both the size and the mode, so the table's order matters: 40077 gives
        // 640 by 480 and mode 5.
        const int i = id == 40076 ? 0 : id == 40077 ? 1 : 2;
        fsWidth = sizes[i][0];
        fsHeight = sizes[i][1];
        fsColorDepth = 16;
        return 4 + i;
    }
    default: alwaysApply = false; return 0;
    }
}
