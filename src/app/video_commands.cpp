/*
 * Registers the video menu's commands and holds the logic behind them: layer toggling, the
 * full-screen mode list and the choice of a mode. Handlers that pick a screen size store it in
 * appCore and then pass just a mode number to a hook. An unset hook or a missing display skips its
 * step. Commands that select a window size or full-screen mode also post a confirmation, which
 * returns at once unless DirectDraw is in a full-screen mode.
 */
#include "app/video_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/drivers/DisplayShared.h"
#include "app/frame_services.h"
#include "app/preferences.h"
#include "app/window_geometry.h"
#include "gba/io_registers.h"
#include "gba/video_line.h"
#include "services/system.h"

// The layer ids must stay consecutive, since the distance from LayerBg0 is the shift: the fifth id
// gives 0x100 << 4 = 0x1000. An id outside the range gives 0, which toggleUserLayer takes as
// nothing to do.
int layerBitOfCommand(int id) {
    return id >= cmd::LayerBg0 && id <= cmd::LayerObjWin ? 0x100 << (id - cmd::LayerBg0) : 0;
}

bool layerUsableOnGameBoy(int id) {
    return id == cmd::LayerBg0 || id == cmd::LayerObj || id == cmd::LayerWin0;
}

void toggleUserLayer(int id) {
    const int bit = layerBitOfCommand(id);
    if (!bit) return;
    userLayerMask ^= bit;
    // The game's own DISPCNT bits are combined with the user's mask, so switching a layer on here
    // cannot show one the game has turned off. The loop then clears each background that is
    // inactive, not just the one toggled.
    activeLayers = u16(DISPCNT & userLayerMask);
    for (int bg = 0; bg < 4; bg++)
        if (!(activeLayers & (0x100 << bg)))
            for (u32& pixel : bgLineBuffers[bg])
                pixel = kTransparentPixel;
}

// Text after the digits is ignored, so "3x" gives 3. A value above 65535, such as 70000, gives 0
// and is not clamped.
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
        // Both dimensions have to fit: on a 1920 x 1080 desktop 1600 x 900 is kept, but 1600 x
        // 1200 is skipped for its height.
        if (size[0] > desktopWidth || size[1] > desktopHeight) continue;
        if (!videoModeListed(size[0], size[1], depth)) continue;
        desktopListed |= size[0] == desktopWidth && size[1] == desktopHeight;
        list.push_back(
            {videoModeItemText(size[0], size[1], depth), packScreenMode(depth, size[0], size[1])});
    }
    // The desktop's own size is appended when the common sizes lack it, as with 3440 x 1440. A
    // packed mode has 12 bits for each dimension, so a desktop wider or higher than 4095 is left
    // out.
    if (!desktopListed && videoModeListed(desktopWidth, desktopHeight, depth) &&
        desktopWidth <= 0xFFF && desktopHeight <= 0xFFF)
        list.push_back({videoModeItemText(desktopWidth, desktopHeight, depth),
                        packScreenMode(depth, desktopWidth, desktopHeight)});
    return list;
}

namespace {

IDisplay* runningDisplay(const CommandHooks& hooks) {
    return hooks.display ? hooks.display() : nullptr;
}

void applyVideoMode(const CommandHooks& hooks, int mode) {
    if (hooks.applyVideoMode) hooks.applyVideoMode(mode);
}

// The confirmation runs once the command has finished and its menu is gone.
void postConfirmNewVideoMode(const CommandHooks& hooks) {
    // The hooks are captured by copy because the call runs after this function has returned.
    if (hooks.runLater) hooks.runLater([hooks] { confirmNewVideoMode(hooks); });
}

void applyDriverOption(const CommandHooks& hooks, const char* name, int value) {
    if (hooks.syncDriverSettings) hooks.syncDriverSettings();
    if (IDisplay* d = runningDisplay(hooks)) d->applyDriverOption(name, value);
}

void applyWindowSize(const CommandHooks& hooks, int id) {
    bool always = false;
    const int mode = videoModeForSizeCommand(id, always, appCore.fsWidth, appCore.fsHeight,
                                             appCore.fsColorDepth);
    // The size command can set always to have a mode applied again even though its number has not
    // changed.
    if (mode != appCore.videoMode || always) applyVideoMode(hooks, mode);
    postConfirmNewVideoMode(hooks);
}

} // namespace

void confirmNewVideoMode(const CommandHooks& hooks) {
    if (appCore.renderMethod != DISPLAY_DIRECTDRAW || !isFullScreenMode(appCore.videoMode)) return;
    // The frame below goes to the desktop surface the question is drawn over.
    if (appCore.tripleBuffering)
        if (IDisplay* d = runningDisplay(hooks)) d->yieldToGdi();
    // No frame runs while the question is open: the last one is shown in the new mode.
    if (romLoaded) presentFrameAndRefresh();
    if (hooks.keepVideoMode && !hooks.keepVideoMode()) applyVideoMode(hooks, 1);
}

void chooseOtherFullScreenMode(const CommandHooks& hooks) {
    IDisplay* display = runningDisplay(hooks);
    if (!display) return;
    DisplayDriverGuid* driver = nullptr;
    const PackedScreenMode picked = display->pickFullScreenMode(&driver);
    if (picked == kScreenModeCancelled) return;
    // The packed mode holds the depth from bit 24 up, the width in bits 12 to 23 and the height in
    // bits 0 to 11: 0x20780438 is 1920 x 1080 at 32 bits.
    const int width = int((picked >> 12) & 0xFFF), height = int(picked & 0xFFF);
    const int depth = int(picked >> 24);
    AppCore& a = appCore;
    // A null driver stands for the default one, which is current when no GUID has been chosen.
    // Otherwise all 16 bytes have to match.
    const bool sameDriver =
        driver ? (a.videoDriverGuidChosen && std::memcmp(a.videoDriverGuid, driver->bytes, 16) == 0)
               : !a.videoDriverGuidChosen;
    // The mode number is compared too: 640 x 480 x 16 already running as mode 5 still has to
    // switch to mode 7.
    if (width == a.fsWidth && height == a.fsHeight && depth == a.fsColorDepth && sameDriver &&
        a.videoMode == 7)
        return;
    a.fsWidth = width;
    a.fsHeight = height;
    a.fsColorDepth = depth;
    if (driver) {
        std::memcpy(a.videoDriverGuid, driver->bytes, 16);
        a.videoDriverGuidChosen = true;
        a.defaultVideoDriver = false;
        writeIntPreference("defaultVideoDriver", 0);
        writeBinaryPreference("videoDriverGUID", a.videoDriverGuid, 16);
    } else {
        a.videoDriverGuidChosen = false;
        a.defaultVideoDriver = true;
        writeIntPreference("defaultVideoDriver", 1);
    }
    // The hook receives just the number 7, so the size, depth and driver must be in appCore before
    // this call.
    applyVideoMode(hooks, 7);
    postConfirmNewVideoMode(hooks);
}

void addVideoCommands(CommandTable& c, const CommandHooks& hooks) {
    // Render Method popup.
    const int methods[4] = {cmd::RenderGdi, cmd::RenderDirectDraw, cmd::RenderDirect3D,
                            cmd::RenderOpenGL};
    for (int method = 0; method < 4; method++)
        c.addChoice(methods[method], appCore.renderMethod, method, [hooks] {
            if (hooks.changeRenderMethod) hooks.changeRenderMethod();
        });
    const auto sync = [hooks] {
        if (hooks.syncDriverSettings) hooks.syncDriverSettings();
    };
    c.addToggle(cmd::DDrawEmulationOnly, appCore.ddrawEmulationOnly, sync);
    c.addToggle(cmd::DDrawVideoMemory, appCore.ddrawUseVideoMemory, sync);
    c.addToggle(cmd::DDrawTripleBuffering, appCore.tripleBuffering, sync);
    c.addToggle(cmd::DDrawVsync, appCore.vsync, sync);
    // Each pair of rows shares one appCore field and differs in the value, which makes the two
    // items alternatives. The key is the option name passed to the running display.
    const struct {
        int id;
        int AppCore::*field;
        const char* key;
        int value;
    } options[] = {{cmd::D3DNearest, &AppCore::d3dFilter, "d3dFilter", 0},
                   {cmd::D3DBilinear, &AppCore::d3dFilter, "d3dFilter", 1},
                   {cmd::GlNearest, &AppCore::glFilter, "glFilter", 0},
                   {cmd::GlBilinear, &AppCore::glFilter, "glFilter", 1},
                   {cmd::GlTriangle, &AppCore::glType, "glType", 0},
                   {cmd::GlQuads, &AppCore::glType, "glType", 1}};
    for (const auto& o : options) {
        // Copied out of the row because the handler outlives this local table; the key still
        // points at a literal, so it stays valid.
        const char* key = o.key;
        const int value = o.value;
        c.addChoice(o.id, appCore.*o.field, value,
                    [hooks, key, value] { applyDriverOption(hooks, key, value); });
    }

    // Window sizes and full-screen modes.
    c.addRange(
        cmd::WindowSize1x, cmd::WindowSize4x, [hooks](int id) { applyWindowSize(hooks, id); },
        [](int id, CommandUiState& s) { s.checked = appCore.videoMode == id - cmd::WindowSize1x; },
        kCheckable);
    const struct {
        int id, mode, width, height;
    } fullScreen[] = {{cmd::FullScreen320, 4, 320, 240},
                      {cmd::FullScreen640, 5, 640, 480},
                      {cmd::FullScreen800, 6, 800, 600}};
    for (const auto& f : fullScreen) {
        const int mode = f.mode, width = f.width, height = f.height;
        c.add(
            f.id,
            [hooks, mode, width, height](int) {
                appCore.fsWidth = width;
                appCore.fsHeight = height;
                appCore.fsColorDepth = 16;
                if (appCore.videoMode != mode) applyVideoMode(hooks, mode);
                postConfirmNewVideoMode(hooks);
            },
            [mode](int, CommandUiState& s) {
                // Modes 4, 5 and 6 use entries 0, 1 and 2 of the availability array, so a further
                // row here needs a matching entry there.
                s.enabled = fullScreenModeAvailable[mode - 4];
                s.checked = appCore.videoMode == mode;
            },
            kCheckable);
    }
    c.add(
        cmd::OtherFullScreen, [hooks](int) { chooseOtherFullScreenMode(hooks); },
        [](int, CommandUiState& s) { s.checked = appCore.videoMode == 7; }, kCheckable);
    c.add(cmd::FullScreenMaxScale, [hooks](int) {
        if (hooks.showDialog) hooks.showDialog(CommandDialog::FullScreenMaxScale);
    });
    c.addToggle(cmd::FullScreenIgnoreRatio, appCore.stretch, [hooks] {
        // Applying the unchanged mode again makes the new stretch setting count; the display is
        // looked up and blanked only afterwards.
        applyVideoMode(hooks, appCore.videoMode);
        if (IDisplay* d = runningDisplay(hooks)) d->blankScreen();
    });
    c.addToggle(cmd::FullScreenAutoHideMenu, appCore.autoHideMenu);
    c.add(
        cmd::FullScreenHideMenu,
        [hooks](int) {
            if (hooks.toggleMenuBar) hooks.toggleMenuBar();
        },
        [](int, CommandUiState& s) { s.enabled = isFullScreenMode(appCore.videoMode); });
    // The line renderer is selected again at once, but only while a GBA game runs.
    c.addToggle(cmd::DisableSfx, disableSfx, [] {
        if (romLoaded && machineKind == 0) gbaSelectLineRenderer();
    });

    // Graphics Layers popup.
    c.addRange(
        cmd::LayerBg0, cmd::LayerObjWin, [](int id) { toggleUserLayer(id); },
        [](int id, CommandUiState& s) {
            // The check mark shows the user's mask, not whether the game is currently drawing the
            // layer.
            s.checked = (userLayerMask & layerBitOfCommand(id)) != 0;
            s.enabled = machineKind == 0 || layerUsableOnGameBoy(id);
        },
        kCheckable);
}
