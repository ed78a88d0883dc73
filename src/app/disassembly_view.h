#pragma once
// The disassembly windows' listings without a window: the lines from the top address, the
// line of the next instruction, the registers and flags, scrolling and the "Next" step of
// both machines.

#include <string>
#include <vector>

#include "gba/types.h"

enum class ListingMode { Automatic = 0, Arm = 1, Thumb = 2 };

struct Listing {
    std::vector<std::string> lines;
    int current = -1; // the line of the next instruction, -1 when not listed
    u32 end = 0;      // the address after the last listed instruction
};

// Lines that fit a list of that client height and item height; at least 1.
int listingLinesThatFit(int clientHeight, int itemHeight);

// GBA. ARM text for mode Arm, Thumb text for Thumb, by the processor's state otherwise.
bool gbaListsArm(ListingMode mode);
// Empty while no GBA game runs.
Listing gbaListing(u32 top, int lines, ListingMode mode);
// The top that shows the next instruction as the fifth line.
u32 gbaTopAroundPc();
enum class ListingScroll { LineUp, LineDown, PageUp, PageDown, Other };
u32 gbaScrolledTop(u32 top, ListingScroll code, int lines, ListingMode mode);
// Runs the machine with a budget of one tick (one instruction with the old timing, else to
// the end of the frame); returns the new top: the same, or around the PC when it left the
// listing. Nothing runs while no GBA game does.
u32 gbaStepNext(u32 top, int lines, ListingMode mode);

struct GbaRegisterView {
    std::string registers[17]; // r0-r15 and the CPSR, "%08x"
    bool n, z, c, v, i, f, t;
    std::string mode; // CPSR & 0x1F, "%02x"
};
GbaRegisterView gbaRegisterView();

// Game Boy. Empty while no Game Boy game runs; end wraps at 16 bits.
Listing gbListing(u16 top, int lines);
// Line up: one byte back; line down: past the instruction at the top; page up: as many
// bytes back as lines; page down: to the listing's last byte.
u16 gbScrolledTop(u16 top, ListingScroll code, int lines, u16 lastByte);
// "Next" of the Game Boy window: runs, then top = PC when the PC left [top, lastByte).
u16 gbStepNext(u16 top, u16 lastByte);

struct GbRegisterView {
    std::string pairs[6]; // AF BC DE HL SP PC, "%04x"
    std::string state;    // the interrupt state word, "%04x"
    bool z, n, h, c;
};
GbRegisterView gbRegisterView();
u16 gbRegisterPc();
