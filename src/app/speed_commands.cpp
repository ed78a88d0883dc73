#include "app/speed_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/frame_services.h"
#include "services/movie/movie_status_text.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

// Controller-word bits (A, B, Select, Start, Right, Left, Up, Down, R, L).
constexpr u32 kA = 0x1, kB = 0x2, kSelect = 0x4, kStart = 0x8, kRight = 0x10, kLeft = 0x20,
              kUp = 0x40, kDown = 0x80, kR = 0x100, kL = 0x200;

// The buttons of the auto-fire items 40366-40375, in id order.
constexpr u32 kAutoFireButtons[] = {kA, kB, kL, kR, kStart, kSelect, kUp, kDown, kLeft, kRight};

struct HoldItem {
    int id;
    u32 button;
};
// The auto-hold items; 40401, 40409 and 40411 carry no button.
constexpr HoldItem kAutoHoldItems[] = {{cmd::AutoHoldA, kA},         {cmd::AutoHoldB, kB},
                                       {cmd::AutoHoldL, kL},         {cmd::AutoHoldR, kR},
                                       {cmd::AutoHoldStart, kStart}, {cmd::AutoHoldSelect, kSelect},
                                       {cmd::AutoHoldUp, kUp},       {cmd::AutoHoldDown, kDown},
                                       {cmd::AutoHoldLeft, kLeft},   {cmd::AutoHoldRight, kRight}};

u32 oppositeDirection(u32 button) {
    switch (button) {
    case kUp: return kDown;
    case kDown: return kUp;
    case kLeft: return kRight;
    case kRight: return kLeft;
    default: return 0;
    }
}

// The mask the next joypad read applies.
u32& currentPhaseMask() {
    return appCore.autofirePhase ? appCore.autofireMask : appCore.autofireAltMask;
}
u32& otherPhaseMask() {
    return appCore.autofirePhase ? appCore.autofireAltMask : appCore.autofireMask;
}

void toggleAutoFire(u32 b) {
    AppCore& a = appCore;
    if ((a.autofireMask | a.autofireAltMask) & b) {
        a.autofireMask &= ~b;
        a.autofireAltMask &= ~b;
    } else {
        // In the current phase, so the very next read presses the button.
        currentPhaseMask() |= b;
        otherPhaseMask() &= ~b;
    }
    a.autoholdMask &= ~b;
    updateInputDisplayText();
}

void toggleAutoHold(u32 b) {
    AppCore& a = appCore;
    a.autoholdMask ^= b;
    a.autofireMask &= ~b;
    a.autofireAltMask &= ~b;
    // Opposite directions may not be held together, whichever way the button went.
    if (!a.allowLeftRight) a.autoholdMask &= ~oppositeDirection(b);
    updateInputDisplayText();
}

void alreadyCleared() {
    postScreenMessage(0, "already cleared", 3000);
}

void setFrameSkip(int n) {
    if (machineKind == 0)
        frameSkip = n;
    else
        gbFrameSkip = n;
    if (romLoaded) activeFrameSkip = n;
}

int currentFrameSkip() {
    return machineKind == 0 ? frameSkip : gbFrameSkip;
}

} // namespace

bool acceptThrottleValue(long value) {
    if (value >= 1 && value <= 1000) return true;
    showErrorBox(136, "Invalid throttle value. Please enter a number between 1 and 1000");
    return false;
}

void addInputSpeedCommands(CommandTable& c, const CommandHooks& hooks) {
    // ---- Input
    for (int id = cmd::UseController1; id <= cmd::UseController4; id++)
        c.addChoice(id, appCore.joypadDefault, id - cmd::UseController1);
    c.addToggle(cmd::AllowOppositeDirections, appCore.allowLeftRight);
    for (int i = 0; i < int(std::size(kAutoFireButtons)); i++) {
        const u32 b = kAutoFireButtons[i];
        c.add(
            cmd::AutoFireA + i, [b](int) { toggleAutoFire(b); },
            [b](int, CommandUiState& s) {
                s.checked = ((appCore.autofireMask | appCore.autofireAltMask) & b) != 0;
            },
            kCheckable);
    }
    c.add(
        cmd::AutoFireClearAll,
        [](int) {
            if (!appCore.autofireMask && !appCore.autofireAltMask) {
                alreadyCleared();
            } else {
                appCore.autofireMask = appCore.autofireAltMask = 0;
            }
            updateInputDisplayText();
        },
        [](int, CommandUiState& s) {
            s.checked = !appCore.autofireMask && !appCore.autofireAltMask;
        },
        kCheckable);
    c.addToggle(cmd::AutoFireAccountsForLag, appCore.autofireAccountForLag);
    for (const HoldItem& item : kAutoHoldItems) {
        const u32 b = item.button;
        c.add(
            item.id, [b](int) { toggleAutoHold(b); },
            [b](int, CommandUiState& s) { s.checked = (appCore.autoholdMask & b) != 0; },
            kCheckable);
    }
    c.add(
        cmd::AutoHoldClearAll,
        [](int) {
            if (!appCore.autoholdMask)
                alreadyCleared();
            else
                appCore.autoholdMask = 0;
            updateInputDisplayText();
        },
        [](int, CommandUiState& s) { s.checked = appCore.autoholdMask == 0; }, kCheckable);

    // ---- Speed
    const struct {
        int id, percent;
    } speeds[] = {{cmd::Speed6, 6},
                  {cmd::Speed15, 15},
                  {cmd::Speed25, 25},
                  {cmd::Speed50, 50},
                  {cmd::Speed75, 75},
                  {cmd::Speed100, 100},
                  {cmd::SpeedHidden125, 125},
                  {cmd::Speed150, 150},
                  {cmd::Speed200, 200},
                  {cmd::Speed300, 300},
                  {cmd::Speed400, 400},
                  {cmd::Speed600, 600},
                  {cmd::SpeedHidden1000, 1000}};
    for (const auto& sp : speeds) {
        const int percent = sp.percent;
        c.add(
            sp.id, [percent](int) { setThrottlePercent(percent); },
            [percent](int, CommandUiState& s) { s.checked = appCore.throttle == percent; },
            kCheckable);
    }
    c.add(cmd::SpeedOther, [hooks](int) {
        if (!hooks.chooseThrottle) return;
        const int percent = hooks.chooseThrottle();
        if (percent) setThrottlePercent(percent);
    });
    c.add(cmd::SpeedIncrease, [](int) { raiseThrottleStep(); });
    c.add(cmd::SpeedDecrease, [](int) { lowerThrottleStep(); });
    for (int id = cmd::FrameSkip0; id <= cmd::FrameSkip9; id++)
        c.add(
            id, [](int cmdId) { setFrameSkip(cmdId - cmd::FrameSkip0); },
            [](int cmdId, CommandUiState& s) {
                s.checked = currentFrameSkip() == cmdId - cmd::FrameSkip0;
            },
            kCheckable);
    c.addToggle(cmd::TurboMode, appCore.turboMode);
    c.addToggle(cmd::SyncEmulationSpeed, synchronize, [hooks] {
        if (hooks.syncDriverSettings) hooks.syncDriverSettings();
    });
    for (bool pitch : {true, false})
        c.add(
            pitch ? cmd::AccurateSoundPitch : cmd::AccurateEmulationSpeed,
            [hooks, pitch](int) {
                appCore.accuratePitchThrottle = pitch;
                if (hooks.syncDriverSettings) hooks.syncDriverSettings();
            },
            [pitch](int, CommandUiState& s) {
                s.checked = appCore.accuratePitchThrottle == pitch;
                s.enabled = !soundOff && synchronize;
            },
            kCheckable);
}
