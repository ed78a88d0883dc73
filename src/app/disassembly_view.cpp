/*
 * Produces the text, positions and register values that the disassembly windows show, for both
 * machines. A window keeps its own top address: it passes it to a listing function, feeds the
 * listing's end back when scrolling the Game Boy view, and takes a new top from the scroll and
 * step functions. The GBA half works in fixed steps of 4 or 2 bytes, the Game Boy half in
 * instruction lengths that differ. Everything reads the emulator's global state directly.
 */
#include "app/disassembly_view.h"

#include <cstdio>

#include "debug/arm_disassembler.h"
#include "debug/gb_disassembler.h"
#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "services/system.h"

namespace {

// The next instruction is shown as the fifth line.
constexpr u32 kArmLinesAbovePc = 4 * 4;
// Four Thumb instructions of 2 bytes, so the PC stands 8 bytes below the top.
constexpr u32 kThumbLinesAbovePc = 4 * 2;

bool gbaRunning() {
    return romBuffer && romLoaded && machineKind == 0;
}

bool gbRunning() {
    return gbCartRom && romLoaded && machineKind == 1;
}

u32 listingStep(ListingMode mode) {
    return gbaListsArm(mode) ? 4 : 2;
}

} // namespace

// The last line may lack one pixel: 159 pixels with items of 16 give 160 / 16 = 10 lines. An item
// height of zero or less would break the division and gives 1.
int listingLinesThatFit(int clientHeight, int itemHeight) {
    if (itemHeight <= 0) return 1;
    const int lines = (clientHeight + 1) / itemHeight;
    return lines < 1 ? 1 : lines;
}

bool gbaListsArm(ListingMode mode) {
    if (mode == ListingMode::Arm) return true;
    if (mode == ListingMode::Thumb) return false;
    return inArmState != 0;
}

// With no game running the listing is empty and end equals top. The mode is settled once, so all
// lines are decoded alike. current is set only when a line starts exactly at the PC.
Listing gbaListing(u32 top, int lines, ListingMode mode) {
    Listing listing;
    listing.end = top;
    if (!gbaRunning()) return listing;
    const bool arm = gbaListsArm(mode);
    char text[kDisasmLineSize];
    u32 address = top;
    for (int i = 0; i < lines; i++) {
        const int size = arm ? disassembleArm(address, text) : disassembleThumb(address, text);
        listing.lines.emplace_back(text);
        if (address == armPipelinePc) listing.current = i;
        address += u32(size);
    }
    listing.end = address;
    return listing;
}

u32 gbaTopAroundPc() {
    return armPipelinePc - (inArmState ? kArmLinesAbovePc : kThumbLinesAbovePc);
}

// Unsigned arithmetic wraps at both ends of the address space. A page of 20 ARM lines moves the
// top by 80 bytes.
u32 gbaScrolledTop(u32 top, ListingScroll code, int lines, ListingMode mode) {
    const u32 step = listingStep(mode);
    switch (code) {
    case ListingScroll::LineUp: return top - step;
    case ListingScroll::LineDown: return top + step;
    case ListingScroll::PageUp: return top - u32(lines) * step;
    case ListingScroll::PageDown: return top + u32(lines) * step;
    case ListingScroll::Other: break;
    }
    return top;
}

u32 gbaStepNext(u32 top, int lines, ListingMode mode) {
    (void)mode;
    if (!gbaRunning()) return top;
    gbaRunFrame(1);
    // The window's span is measured in the processor's own instruction size.
    const u32 span = u32(lines) * (inArmState ? 4 : 2);
    // The unsigned difference catches both directions: a PC below top wraps to a huge value. With
    // 20 Thumb lines the span is 40, so a PC at top + 38 keeps the top and one at top + 40 moves
    // it.
    if (armPipelinePc - top >= span) return gbaTopAroundPc();
    return top;
}

// packCpsr must run first, as the flags are read from the CPSR's register slot afterwards.
GbaRegisterView gbaRegisterView() {
    GbaRegisterView view{};
    packCpsr();
    char text[16];
    for (int r = 0; r < 17; r++) {
        std::snprintf(text, sizeof text, "%08x", armRegisterFile[r]);
        view.registers[r] = text;
    }
    const u32 cpsr = armRegisterFile[kRegCpsr];
    view.n = cpsr >> 31 & 1;
    view.z = cpsr >> 30 & 1;
    view.c = cpsr >> 29 & 1;
    view.v = cpsr >> 28 & 1;
    view.i = cpsr >> 7 & 1;
    view.f = cpsr >> 6 & 1;
    view.t = cpsr >> 5 & 1;
    std::snprintf(text, sizeof text, "%02x", cpsr & 0x1F);
    view.mode = text;
    return view;
}

// The address is cut to 16 bits after each instruction, so a listing that passes 0xFFFF goes on at
// 0x0000.
Listing gbListing(u16 top, int lines) {
    Listing listing;
    listing.end = top;
    if (!gbRunning()) return listing;
    char text[kGbDisasmLineSize];
    u16 address = top;
    for (int i = 0; i < lines; i++) {
        const int length = disassembleGb(text, address);
        listing.lines.emplace_back(text);
        if (address == gbCpuPC) listing.current = i;
        address = u16(address + length);
    }
    listing.end = address;
    return listing;
}

u16 gbScrolledTop(u16 top, ListingScroll code, int lines, u16 lastByte) {
    char text[kGbDisasmLineSize];
    switch (code) {
    case ListingScroll::LineUp: return u16(top - 1);
    case ListingScroll::LineDown: return u16(top + disassembleGb(text, top));
    case ListingScroll::PageUp: return u16(top - lines);
    case ListingScroll::PageDown: return lastByte;
    case ListingScroll::Other: break;
    }
    return top;
}

// lastByte is the end of the previous listing and counts as outside it. A PC that left makes
// itself the top line, unlike the GBA view, which keeps lines above it.
u16 gbStepNext(u16 top, u16 lastByte) {
    if (!gbRunning()) return top;
    gbRunFrame(1);
    if (gbCpuPC < top || gbCpuPC >= lastByte) return gbCpuPC;
    return top;
}

GbRegisterView gbRegisterView() {
    GbRegisterView view{};
    const u16 values[6] = {gbCpuAF, gbCpuBC, gbCpuDE, gbCpuHL, gbCpuSP, gbCpuPC};
    char text[16];
    for (int i = 0; i < 6; i++) {
        std::snprintf(text, sizeof text, "%04x", values[i]);
        view.pairs[i] = text;
    }
    std::snprintf(text, sizeof text, "%04x", gbCpuState);
    view.state = text;
    // The flags are the upper four bits of F, the low byte of AF.
    const u8 f = u8(gbCpuAF);
    view.z = f >> 7 & 1;
    view.n = f >> 6 & 1;
    view.h = f >> 5 & 1;
    view.c = f >> 4 & 1;
    return view;
}

u16 gbRegisterPc() {
    return gbCpuPC;
}
