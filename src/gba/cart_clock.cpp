// The cartridge clock: its serial protocol over the GPIO ports.

#include "gba/cart_clock.h"

#include <cstring>

#include "gba/memory_bus.h"
#include "services/shell_services.h"
#include "services/time_source.h"

// Emulates a serial real-time clock driven by writes to the data port. A write there is compared
// with the previous value, and a rise of bit 0 moves one bit through a state machine: eight bits
// form a command, which then returns to idle, sends bytes or receives them. Reads return the port
// values, with the outgoing bit already placed in the data port. The position within a transfer
// lives in cartClockState, so a saved state can resume in the middle of one.
u8 rtcActive = 0;                   // not saved: set by the front end and the movie engine
CartClockState cartClockState = {}; // saved in states

constexpr StateVariable cartClockStateVariables[] = {
    {&cartClockState, sizeof(CartClockState)},
    {nullptr, 0},
};
static_assert(stateTableBytes(cartClockStateVariables) == 48);

namespace {

constexpr u8 kCommandReset = 0x60;
constexpr u8 kCommandWriteControl = 0x62;
constexpr u8 kCommandReadControl = 0x63;
constexpr u8 kCommandNothing = 0x64;
constexpr u8 kCommandDateTime = 0x65;
constexpr u8 kCommandTime = 0x67;
constexpr u8 kControl24Hour = 0x40;

// Indices are masked because a loaded state may hold anything.
u8& dataByte(s32 counter) {
    // Counter 9 falls in byte 1. A negative counter becomes a large unsigned one, which the mask
    // brings back inside the 32 bytes.
    return cartClockState.data[(u32(counter) >> 3) & 31];
}

// Counts a data bit; true once all the command's bytes have passed.
bool nextBitEndsTransfer() {
    CartClockState& c = cartClockState;
    // Unsigned addition wraps where a signed one would overflow, and the 64-bit product below
    // holds for any byteCount a state may bring.
    c.bitCounter = s32(u32(c.bitCounter) + 1);
    return s64(c.bitCounter) >= s64(c.byteCount) * 8;
}

void startSending(int bytes) {
    cartClockState.byteCount = bytes;
    cartClockState.protocol = CLOCK_SENDING;
}

// Entered with bitCounter already 0, so a transfer started here begins at the lowest bit of
// data[0].
void runCommand() {
    CartClockState& c = cartClockState;
    switch (c.command) {
    case kCommandReset:
        c.protocol = CLOCK_IDLE;
        c.bitCounter = 0;
        break;
    case kCommandWriteControl:
        c.byteCount = 1;
        c.protocol = CLOCK_RECEIVING;
        break;
    case kCommandReadControl:
        // The answer is fixed, whatever byte a control write left here.
        c.data[0] = kControl24Hour;
        startSending(1);
        break;
    case kCommandNothing: break; // the next bits form the command again
    case kCommandDateTime: {
        // One reading fills all seven bytes, so a second that passes during the transfer cannot
        // mix two times.
        const ClockTime t = clockLocalTime();
        c.data[0] = bcdOfValue(t.year);
        c.data[1] = bcdOfValue(t.month);
        c.data[2] = bcdOfValue(t.day);
        c.data[3] = bcdOfValue(t.weekday);
        c.data[4] = bcdOfValue(t.hour);
        c.data[5] = bcdOfValue(t.minute);
        c.data[6] = bcdOfValue(t.second);
        startSending(7);
        break;
    }
    case kCommandTime: {
        const ClockTime t = clockLocalTime();
        c.data[0] = bcdOfValue(t.hour);
        c.data[1] = bcdOfValue(t.minute);
        c.data[2] = bcdOfValue(t.second);
        startSending(3);
        break;
    }
    default:
        showErrorBox(0, "Unknown RTC command %02x", c.command);
        c.protocol = CLOCK_IDLE;
        break;
    }
}

// One rising edge of the serial clock.
void clockEdge(u8 value) {
    CartClockState& c = cartClockState;
    const int line = (value >> 1) & 1;
    switch (c.protocol) {
    case CLOCK_COMMAND: {
        // Commands arrive highest bit first, unlike data bytes: for 0x65 the line carries 0, 1, 1,
        // 0, 0, 1, 0, 1.
        const int bit = 7 - (c.bitCounter & 7);
        c.command = u8((c.command & ~(1 << bit)) | line << bit);
        c.bitCounter = s32(u32(c.bitCounter) + 1);
        if (c.bitCounter >= 8) {
            c.bitCounter = 0;
            runCommand();
        }
        break;
    }
    case CLOCK_SENDING:
        // While the game drives the data line nothing is sent, and the bit is not counted either.
        if (c.direction & 2) break;
        c.dataPort =
            u8((c.dataPort & ~2) | ((dataByte(c.bitCounter) >> (c.bitCounter & 7)) & 1) << 1);
        if (nextBitEndsTransfer()) {
            c.bitCounter = 0;
            c.protocol = CLOCK_IDLE;
        }
        break;
    case CLOCK_RECEIVING:
        if (!(c.direction & 2)) break;
        // Lowest bit first: each bit enters at the top, and after eight shifts the first one has
        // reached bit 0.
        dataByte(c.bitCounter) = u8(dataByte(c.bitCounter) >> 1 | line << 7);
        if (nextBitEndsTransfer()) {
            c.bitCounter = 0;
            c.protocol = CLOCK_IDLE;
        }
        break;
    default: break;
    }
}

} // namespace

u16 readCartClockPort(u32 address) {
    if (rtcActive) {
        switch (address) {
        case kClockDataPort: return cartClockState.dataPort;
        case kClockDirectionPort: return cartClockState.direction;
        case kClockEnablePort: return cartClockState.enable;
        default: break;
        }
    }
    // The mask turns the address into an even offset within 32 MB, so 0x080000C4 reads at 0xC4.
    return readLe16(romBuffer + (address & 0x1FFFFFE));
}

bool writeCartClockPort(u32 address, u16 value) {
    if (!rtcActive) return false;
    CartClockState& c = cartClockState;
    const u8 v = u8(value);
    switch (address) {
    case kClockEnablePort: c.enable = v; return true;
    case kClockDirectionPort: c.direction = v; return true;
    case kClockDataPort: break;
    default: return true;
    }
    // A disabled port swallows the write and leaves dataPort alone, so it cannot form an edge
    // later.
    if (!(c.enable & 1)) return true;
    if (c.protocol == CLOCK_IDLE && c.dataPort == 1 && v == 5) {
        // Chip select raised with the clock high: a command follows.
        c.protocol = CLOCK_COMMAND;
        c.bitCounter = 0;
        c.command = 0;
        // dataPort still holds 1, so the clock counts as high and must be written low before the
        // first command bit.
        return true;
    }
    const bool rising = !(c.dataPort & 1) && (v & 1);
    // Stored before clockEdge, which puts the outgoing bit into dataPort; the other order would
    // overwrite that bit.
    c.dataPort = v;
    if (rising) clockEdge(v);
    return true;
}

u8 bcdOfValue(int value) {
    // 2024 gives 24, then 2 * 16 + 4 = 0x24.
    const int v = int(u32(value) % 100);
    return u8((v / 10) * 16 + v % 10);
}

bool isRtcActive() {
    return rtcActive != 0;
}

void setRtcActive(bool active) {
    rtcActive = active ? 1 : 0;
}

void resetCartClock() {
    // All zero means idle with the port disabled; rtcActive keeps its value.
    std::memset(&cartClockState, 0, sizeof cartClockState);
}
