/*
 * Interprets the table of GBA cheat lines: a call of applyGbaCheats walks the enabled lines in
 * order and reads or writes the machine's memory as their types say. First-stage types run even
 * while execution is switched off; the second stage holds plain writes and the tests that skip
 * lines or switch execution off. Both stages return the index the loop goes on from, since a code
 * may use several lines. Slots, line status and cheatMasterAddress last between calls: slot
 * patches are undone before the walk and applied after it, and disabling or removing a line relies
 * on the old values kept.
 */
#include "services/cheats/gba_cheat_engine.h"

#include <cstring>

#include "gba/memory_bus.h"
#include "gba/timers.h"
#include "services/cheats/gba_cheats.h"

RomPatchSlot romPatchSlots[4] = {}; // not saved: refilled by the next run

namespace {

u32 read8(u32 a) {
    return gbaReadByteHooked(a);
}
u32 read16(u32 a) {
    return gbaReadHalfHooked(a);
}
u32 read32(u32 a) {
    return gbaReadWordHooked(a);
}
void write8(u32 a, u32 v) {
    gbaWriteByteHooked(a, u8(v));
}
void write16(u32 a, u32 v) {
    gbaWriteHalfHooked(a, u16(v));
}
void write32(u32 a, u32 v) {
    gbaWriteWordHooked(a, v);
}

// Stores into the ROM image past the bus; every byte stays inside the image.
void romStore(u32 a, u32 v, int bytes) {
    if (!romBuffer) return;
    // Low byte first: 0x1234 with two bytes puts 0x34 at a and 0x12 at a + 1. The mask needs
    // kRomSize to be a power of two.
    for (int k = 0; k < bytes; k++)
        romBuffer[(a + u32(k)) & (kRomSize - 1)] = u8(v >> (8 * k));
}

// A code may stand at the table's end without its data lines, so readers of a following line ask
// here first.
bool inUse(int i) {
    return i >= 0 && i < gbaCheatCount;
}

// Operand widths of the sized families, by position in their group of three.
u32 readSized(int bytes, u32 a) {
    return bytes == 1 ? read8(a) : bytes == 2 ? read16(a) : read32(a);
}
u32 maskSized(int bytes, u32 v) {
    return bytes == 1 ? (v & 0xFF) : bytes == 2 ? (v & 0xFFFF) : v;
}
s32 signedRead(int bytes, u32 a) {
    const u32 r = readSized(bytes, a);
    return bytes == 1 ? s32(s8(r)) : bytes == 2 ? s32(s16(r)) : s32(r);
}
s32 signedOperand(int bytes, u32 v) {
    return s32(maskSized(bytes, v));
}
int widthOf(int position) {
    return position == 0 ? 1 : position == 1 ? 2 : 4;
}

enum class Test { Differs, Equals, Below, Above, AndSet, SignedBelow, SignedAbove };

bool passes(Test test, int bytes, u32 a, u32 v) {
    switch (test) {
    case Test::Differs: return readSized(bytes, a) != v;
    case Test::Equals: return readSized(bytes, a) == v;
    case Test::Below: return readSized(bytes, a) < maskSized(bytes, v);
    case Test::Above: return readSized(bytes, a) > maskSized(bytes, v);
    case Test::AndSet: return (readSized(bytes, a) & v) != 0;
    case Test::SignedBelow: return signedRead(bytes, a) < signedOperand(bytes, v);
    case Test::SignedAbove: return signedRead(bytes, a) > signedOperand(bytes, v);
    }
    return false;
}

// State of one run. executing starts true, falls when a test of types 78 to 99 fails and comes
// back with type 77, so a switched-off stretch never reaches into the next run. ticks adds up over
// the slow-motion lines.
struct Run {
    u32 keys;
    u32 flags;
    bool executing;
    u32 ticks;
};

bool pointerInRam(u32 a) {
    // Each bound reads the pointer again, as the devices do.
    return (read32(a) >= 0x02000000 && read32(a) <= 0x0203FFFF) ||
           (read32(a) >= 0x03000000 && read32(a) <= 0x03007FFF);
}

// The first stage: lines that run whatever the execution flag. Returns the index the loop
// stands on afterwards (a consumed data line).
int firstStage(int i, Run& run) {
    GBACheatEntry& e = gbaCheatTable[i];
    const u32 a = e.address;
    const u32 v = e.value;
    const bool button = (run.flags & 4) != 0;
    switch (e.type) {
    case 3:
        // Patches once: status bit 0 marks the patch as applied, so later runs do not take the
        // patched halfword for the old one. ROM that already holds v stays unmarked and is not
        // restored later.
        if (!(e.status & 1) && read16(a) != v) {
            e.oldValue = read16(a);
            e.status |= 1;
            romStore(a, v, 2);
        }
        return i;
    case 12:
    case 13:
    case 14: {
        const int n = i + 1;
        if (inUse(n) && button) {
            const u32 data = gbaCheatTable[n].address;
            if (e.type == 12)
                write8(v, data & 0xFF);
            else if (e.type == 13)
                write16(v, data & 0xFFFF);
            else
                write32(v, data);
        }
        return n;
    }
    case 15:
    case 100:
    case 101:
    case 102: {
        const int n = i + 1;
        if (inUse(n)) {
            // Type 15 uses slot 0, types 100 to 102 slots 1 to 3. A later line of the same type
            // takes the slot over.
            RomPatchSlot& slot = romPatchSlots[e.type == 15 ? 0 : e.type - 99];
            // The value counts halfwords from the start of ROM: 0x100 gives 0x08000200. The result
            // is never 0, the mark of an empty slot.
            slot.address = (v & 0xFFFFFF) * 2 + 0x08000000;
            slot.saved = u16(read16(slot.address));
            slot.patch = u16(gbaCheatTable[n].rawAddress);
        }
        return n;
    }
    case 16:
    case 17:
    case 18: {
        const int n = i + 1;
        if (!inUse(n)) return n;
        const int bytes = widthOf(e.type - 16);
        const GBACheatEntry& d = gbaCheatTable[n];
        u32 data = d.rawAddress;
        // The value packs data step, count and address step: for type 17, 0x02030001 writes three
        // halfwords, data, data + 2 and data + 4, at v, v + 2 and v + 4. A count of 0 writes
        // nothing.
        const u32 count = (d.value >> 16) & 0xFF;
        const u32 dataStep = d.value >> 24;
        const u32 addressStep = (d.value & 0xFFFF) * u32(bytes);
        u32 address = v;
        for (u32 k = 0; k < count; k++) {
            if (bytes == 1)
                write8(address, data & 0xFF);
            else if (bytes == 2)
                write16(address, data & 0xFFFF);
            else
                write32(address, data);
            address += addressStep;
            data += dataStep;
        }
        return n;
    }
    case 31: {
        // Bit 2 keeps the button's state from the last run, so bit 0, slow motion on, flips once
        // per press, at the release. While on, a value of 0x100 adds 256 * 7 = 1792 ticks.
        if ((e.status & 4) && !button) e.status ^= 1;
        e.status = (e.status & ~4) | (button ? 4 : 0);
        if (e.status & 1) run.ticks += (v & 0xFFFF) * 7;
        return i;
    }
    case 77: run.executing = true; return i;
    case 112: cheatMasterAddress = a; return i;
    default: return i;
    }
}

// The byte string of type 36: six bytes per following line.
int byteString(int i) {
    const GBACheatEntry& e = gbaCheatTable[i];
    // The value counts halfwords, 0 standing for 0x10000: 4 gives 2 * 3 + 2 = 8 bytes, which take
    // two data lines, the second only in part. The string ends early when the table does.
    const u32 total = 2 * ((e.value - 1) & 0xFFFF) + 2;
    u8 bytes[6] = {};
    for (u32 k = 0; k < total; k++) {
        if (k % 6 == 0) {
            if (!inUse(i + 1)) break;
            const GBACheatEntry& d = gbaCheatTable[++i];
            for (int b = 0; b < 4; b++)
                bytes[b] = u8(d.address >> (24 - 8 * b));
            bytes[4] = u8(d.value >> 8);
            bytes[5] = u8(d.value);
        }
        write8(e.address + k, bytes[k % 6]);
    }
    return i;
}

// Type 103: the line's value goes to the addresses that the following lines hold, two per
// line (raw word, then value); the low 16 bits of the address, bit 0 ignored, count them.
int manyAddresses(int i) {
    const GBACheatEntry& e = gbaCheatTable[i];
    u32 targets = e.address & 0xFFFE;
    while (targets > 0 && inUse(i + 1)) {
        const GBACheatEntry& d = gbaCheatTable[++i];
        write32(d.rawAddress, e.value);
        if (--targets == 0) break;
        write32(d.value, e.value);
        targets--;
    }
    return i;
}

// The second stage, for the type of the line at index i. Returns the index of the last line
// used or skipped.
int secondStage(int i, Run& run) {
    GBACheatEntry& e = gbaCheatTable[i];
    const u32 a = e.address;
    const u32 v = e.value;
    const int type = e.type;
    const bool button = (run.flags & 4) != 0;
    // Returns the last line passed over; the loop steps on from there. Skipped lines are not
    // looked at, so not even a first-stage line among them runs.
    auto skipWhen = [i](bool condition, int k) { return condition ? i + k : i; };
    auto switchOffUnless = [&run](bool condition) {
        if (!condition) run.executing = false;
        return 0;
    };

    if (type >= 43 && type <= 60) {
        // Type 53: 53 - 43 = 10 gives group 3, position 1, a halfword Below test that skips two
        // lines when it fails.
        const int group = (type - 43) / 3; // <, >, AND; then again with skip 2
        const int bytes = widthOf((type - 43) % 3);
        const Test tests[3] = {Test::Below, Test::Above, Test::AndSet};
        return skipWhen(!passes(tests[group % 3], bytes, a, v), group < 3 ? 1 : 2);
    }
    if (type >= 63 && type <= 74) {
        const int group = (type - 63) / 3;
        const int bytes = widthOf((type - 63) % 3);
        const Test test = group % 2 == 0 ? Test::SignedBelow : Test::SignedAbove;
        return skipWhen(!passes(test, bytes, a, v), group < 2 ? 1 : 2);
    }
    if (type >= 78 && type <= 98) {
        const int group = (type - 78) / 3;
        const int bytes = widthOf((type - 78) % 3);
        switch (group) {
        // The condition passed is the one that keeps execution on: types 78 to 80 go on while
        // memory equals v, types 81 to 83 while it differs.
        case 0: switchOffUnless(!passes(Test::Differs, bytes, a, v)); break;
        case 1: switchOffUnless(!passes(Test::Equals, bytes, a, v)); break;
        case 2: switchOffUnless(passes(Test::SignedBelow, bytes, a, v)); break;
        case 3: switchOffUnless(passes(Test::SignedAbove, bytes, a, v)); break;
        case 4: switchOffUnless(passes(Test::Below, bytes, a, v)); break;
        case 5: switchOffUnless(passes(Test::Above, bytes, a, v)); break;
        default: switchOffUnless(passes(Test::AndSet, bytes, a, v)); break;
        }
        return i;
    }

    switch (type) {
    case 0: write8(a, v & 0xFF); return i;
    case 1: write16(a, v & 0xFFFF); return i;
    case 2: write32(a, v); return i;
    case 4:
        if (button) write8(a, v & 0xFF);
        return i;
    case 5:
        if (button) write16(a, v & 0xFFFF);
        return i;
    case 6:
        if (button) write32(a, v);
        return i;
    case 7: {
        const u32 mask = v & 0xFFFF;
        // Bits 4 to 7 of the address choose the key test: with 0x20 and mask 0x0001 the next line
        // runs only while key bit 0 is pressed.
        switch (a & 0xF0) {
        case 0x20: return skipWhen((run.keys & mask) == 0, 1);
        case 0x10: return skipWhen((run.keys & mask) == mask, 1);
        case 0x00: return skipWhen((~run.keys & 0x3FF) == mask, 1);
        default: return i;
        }
    }
    case 8: return skipWhen(read16(a) != v, 1);
    case 10: return skipWhen(read16(a) == v, 1);
    case 9: {
        const int n = i + 1;
        if (!inUse(n)) return n;
        const GBACheatEntry& d = gbaCheatTable[n];
        // A count field of 0 means 0x10000 writes. With d.address 0x00010003 and d.value 2, v, v +
        // 1 and v + 2 go to a, a + 2 and a + 4.
        const u32 count = ((d.address - 1) & 0xFFFF) + 1;
        u32 data = v & 0xFFFF;
        u32 address = a;
        for (u32 k = 0; k < count; k++) {
            write16(address, data);
            data += d.address >> 16;
            address += d.value;
        }
        return n;
    }
    case 11: write16(a, read16(a) & v); return i;
    case 19: return skipWhen(read8(a) != v, 1);
    case 20: return skipWhen(read32(a) != v, 1);
    case 21: return skipWhen(read8(a) == v, 1);
    case 22: return skipWhen(read32(a) == v, 1);
    case 23:
        // The upper bits hold the count less one: 0x0305 writes 0x05 four times.
        for (u32 k = 0; k <= (v >> 8); k++)
            write8(a + k, v & 0xFF);
        return i;
    case 24:
        for (u32 k = 0; k <= (v >> 16); k++)
            write16(a + 2 * k, v & 0xFFFF);
        return i;
    case 25:
    case 26:
    case 27: return skipWhen(passes(Test::Differs, widthOf(type - 25), a, v), 2);
    case 28:
    case 29:
    case 30: return skipWhen(passes(Test::Equals, widthOf(type - 28), a, v), 2);
    case 32:
        if (!(a & 1)) {
            write16(a, read16(a) + v);
        } else {
            const u32 even = a & 0x0FFFFFFE;
            write32(even, read32(even) + v);
        }
        return i;
    case 33: write16(a, read16(a) | v); return i;
    case 34: return skipWhen(!(read16(a) < v), 1);
    case 35: return skipWhen(!(read16(a) > v), 1);
    case 36: return byteString(i);
    case 37:
    case 38:
    case 39: {
        const u32 p = read32(a);
        if (!pointerInRam(a)) return i;
        // The upper part of v is an offset in units of the operand: type 37 with 0x0563 writes
        // 0x63 to p + 5, type 38 with 0x00031234 writes 0x1234 to p + 6.
        if (type == 37)
            write8(p + (v >> 8), v & 0xFF);
        else if (type == 38)
            write16(p + (v >> 16) * 2, v & 0xFFFF);
        else
            write32(p, v);
        return i;
    }
    case 40: write8(a, (read32(a) + v) & 0xFF); return i;
    case 41: write16(a, (read32(a) + v) & 0xFFFF); return i;
    case 42: write32(a, read32(a) + v); return i;
    case 61: return i + 1;
    case 62: return i + 2;
    case 75:
        if (a <= 0x3FF && a != 0x006 && a != 0x130 && ioBuffer) ioBuffer[a & 0x3FE] = u8(v);
        return i;
    case 76:
        if (a <= 0x3FF && ioBuffer) {
            const u32 o = a & 0x3FC;
            if (o != 0x130) ioBuffer[o] = u8(v);
            if (o + 2 != 0x006) ioBuffer[o + 2] = u8(v >> 16);
        }
        return i;
    case 99: switchOffUnless(passes(Test::AndSet, 4, a, v)); return i;
    case 103: return manyAddresses(i);
    case 104:
    case 105:
        if (inUse(i + 1)) {
            const u32 step = gbaCheatTable[i + 1].rawAddress;
            write32(v, type == 104 ? read32(v) + step : read32(v) - step);
        }
        return i + 1;
    case 106: return skipWhen(!(read16(a) <= v), 1);
    case 107: return skipWhen(!(read16(a) >= v), 1);
    case 108:
    case 109:
    case 110:
    case 111: {
        // The line itself says how many lines to skip: a raw address of 0x00050000 passes over
        // five when the condition holds.
        const int k = int((e.rawAddress >> 16) & 0xFF);
        const u32 r = read16(a);
        const bool condition = type == 108   ? r != v
                               : type == 109 ? r == v
                               : type == 110 ? r > v
                                             : r < v;
        return skipWhen(condition, k);
    }
    case 114:
        // From 0x08 up lies cartridge space, where a bus write does not change ROM contents, so
        // the image is written directly.
        if ((a >> 24) >= 0x08)
            romStore(a, v, 2);
        else
            write16(a, v);
        return i;
    case 115:
        if ((a >> 24) >= 0x08)
            romStore(a, v, 4);
        else
            write32(a, v);
        return i;
    default: return i; // first-stage types, 113, -1 and unknown types
    }
}

// Must list the same types as the cases of firstStage: one handled there but missing here would go
// to secondStage and do nothing.
bool isFirstStage(int type) {
    switch (type) {
    case 3:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 31:
    case 77:
    case 100:
    case 101:
    case 102:
    case 112: return true;
    default: return false;
    }
}

// Puts back what a line changed outside the bus: its ROM patch, its slot, its hook.
void undoPatch(GBACheatEntry& e) {
    switch (e.type) {
    case 3:
        if (e.status & 1) {
            e.status &= ~1;
            romStore(e.address, e.oldValue, 2);
        }
        break;
    // The ROM halfword may still be patched at this point; the next run puts it back from its
    // slot.
    case 15:
    case 100:
    case 101:
    case 102: e.status &= ~1; break;
    case 112: cheatMasterAddress = 0; break;
    default: break;
    }
}

} // namespace

int applyGbaCheats(int keys, int flags) {
    // Codes write I/O bytes directly, the timer counters among them.
    gbaCatchUpTimers();
    cheatMasterAddress = 0;
    for (RomPatchSlot& slot : romPatchSlots) {
        // Undone before any line runs, because firstStage reads the old halfword from ROM: with
        // the patch still in place it would save the patch and lose the original.
        if (!slot.address) continue;
        romStore(slot.address, slot.saved, 2);
        slot.address = 0;
    }
    Run run{u32(keys) & 0xFFFF, u32(flags), true, 0};
    for (int i = 0; i < gbaCheatCount; i++) {
        if (!gbaCheatTable[i].enabled) {
            i += countGbaCheatLines(i) - 1;
            continue;
        }
        if (isFirstStage(gbaCheatTable[i].type)) i = firstStage(i, run);
        // A two-line code cut off by the table's end returns gbaCheatCount, so the index is
        // checked before the table is read again.
        if (!run.executing || i >= gbaCheatCount) continue;
        if (!isFirstStage(gbaCheatTable[i].type)) i = secondStage(i, run);
    }
    // Applied after the walk, so slots that share an address each save the original halfword, not
    // another slot's patch.
    for (const RomPatchSlot& slot : romPatchSlots)
        if (slot.address) romStore(slot.address, slot.patch, 2);
    return int(run.ticks);
}

void enableGbaCheat(int i) {
    if (i < 0 || i >= gbaCheatCount) return;
    gbaCheatTable[i].enabled = 1;
    // The next run finds the hook again from the enabled type 112 lines.
    cheatMasterAddress = 0;
}

void disableGbaCheat(int i) {
    if (i < 0 || i >= gbaCheatCount) return;
    // Memory written by types 0 to 2, 114 and 115 stays as it is; removeGbaCheat with restore puts
    // that back.
    undoPatch(gbaCheatTable[i]);
    gbaCheatTable[i].enabled = 0;
}

void removeGbaCheat(int i, bool restore) {
    if (i < 0 || i >= gbaCheatCount) return;
    GBACheatEntry& e = gbaCheatTable[i];
    if (restore) {
        const bool rom = (e.address >> 24) >= 0x08;
        switch (e.type) {
        case 0: write8(e.address, e.oldValue); break;
        case 1: write16(e.address, e.oldValue); break;
        case 2: write32(e.address, e.oldValue); break;
        case 114:
            if (rom)
                romStore(e.address, e.oldValue, 2);
            else
                write16(e.address, e.oldValue);
            break;
        case 115:
            if (rom)
                romStore(e.address, e.oldValue, 4);
            else
                write32(e.address, e.oldValue);
            break;
        default: undoPatch(e); break;
        }
    }
    std::memmove(&gbaCheatTable[i], &gbaCheatTable[i + 1],
                 sizeof(GBACheatEntry) * size_t(gbaCheatCount - i - 1));
    gbaCheatCount--;
    // States hold the whole table: the vacated entry must not carry the removed code.
    std::memset(&gbaCheatTable[gbaCheatCount], 0, sizeof(GBACheatEntry));
}

void removeAllGbaCheats(bool restore) {
    for (int i = gbaCheatCount - 1; i >= 0; i--)
        removeGbaCheat(i, restore);
}
