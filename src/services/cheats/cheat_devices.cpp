/*
 * Turns CodeBreaker and GameShark codes, typed in or read from a SharkPort file, into rows of the
 * shared GBA cheat table. Each code is checked, parsed into an address word and a value word,
 * decrypted where its scheme calls for it and given a row type picked from its bits; a row for
 * which none is picked gets type -1. The table doubles as cipher state: a first CodeBreaker line
 * starting with 9 sets the seeds for later ones, and the newest seed-change row of the same origin
 * sets the GameShark keys. The order in which codes are added therefore changes how they decode.
 */
#include "services/cheats/cheat_devices.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gba/memory_bus.h"
#include "services/cheats/gba_cheats.h"
#include "services/shell_services.h"

CodeBreakerSeeds codeBreakerSeeds = {}; // not saved: derived again from the master code
u16 codeBreakerPendingLines = 0;        // not saved: only while codes are being entered
u32 gameSharkKeys[2][4] = {};           // not saved: rebuilt for every code entered
u16 romCrc16Table[256] = {};            // not saved: a constant table built once
bool romCrc16TableBuilt = false;        // not saved: see romCrc16Table

namespace {

// Eight hex digits, a space and four hex digits.
constexpr int kCodeBreakerLength = 13;
constexpr int kGameSharkLength = 16;
constexpr u32 kSeedChangeAddress = 0xDEADFACE;
constexpr u32 kGameIdValue = 0x001DC0DE;
constexpr u32 kTeaDelta = 0x9E3779B9;
constexpr int kMaxSharkPortBytes = 16 << 20;

bool isHexDigit(char c) {
    // Lower-case digits are refused, and parseHex relies on that: any accepted character above '9'
    // is 'A' to 'F'.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Stops at the first character that is no digit, the terminator included, so a short string is not
// read past its end; value then holds only the digits before it. More than 8 digits would push the
// first ones out of the word.
bool parseHex(const char* text, int digits, u32& value) {
    value = 0;
    for (int i = 0; i < digits; i++) {
        if (!isHexDigit(text[i])) return false;
        value = value << 4 | u32(text[i] <= '9' ? text[i] - '0' : text[i] - 'A' + 10);
    }
    return true;
}

// The sample generator of the C standard, modulo 2^32.
u32 generatorStep() {
    // The state sits inside the seeds, so every step changes them; the order and number of draws
    // decide all that is derived.
    codeBreakerSeeds.generatorState = codeBreakerSeeds.generatorState * 1103515245u + 12345u;
    return codeBreakerSeeds.generatorState;
}

u32 generatorDraw() {
    // Separate statements fix the order of the three steps, which a single expression would leave
    // open. The result takes bits 16-17 of the first as its top two bits, then bits 16-30 of the
    // second and bits 16-30 of the third.
    const u32 s1 = generatorStep();
    const u32 s2 = generatorStep();
    const u32 s3 = generatorStep();
    return ((s1 << 14) & 0xC0000000) | ((s2 >> 1) & 0x3FFF8000) | ((s3 >> 16) & 0x7FFF);
}

void append(const char* code, const char* description, u32 raw, u32 address, u32 value, s32 origin,
            s32 type) {
    appendGbaCheat(code, description, raw, address, value, origin, type);
}

// The index of the first CodeBreaker line, or -1.
int firstCodeBreakerLine() {
    // The first row matters because its text tells addCodeBreakerCode whether later lines are
    // encrypted.
    for (int i = 0; i < gbaCheatCount; i++)
        if (gbaCheatTable[i].origin == kGbaCheatOriginCodeBreaker) return i;
    return -1;
}

// Version 3 selectors and the types they give (-1 for every other selector).
struct SelectorTypes {
    s8 types[256];
};
constexpr SelectorTypes makeSelectorTypes() {
    SelectorTypes t{};
    // Zero is itself a type in use, so unlisted selectors need the explicit -1.
    for (s8& type : t.types)
        type = -1;
    constexpr int pairs[][2] = {
        {1, 24},  {2, 2},   {4, 19},  {5, 8},    {6, 20},  {7, 61},  {8, 21},  {9, 10},  {10, 22},
        {12, 63}, {13, 64}, {14, 65}, {16, 66},  {17, 67}, {18, 68}, {20, 43}, {21, 44}, {22, 45},
        {24, 46}, {25, 47}, {26, 48}, {28, 49},  {29, 50}, {30, 51}, {32, 37}, {33, 38}, {34, 39},
        {36, 25}, {37, 26}, {38, 27}, {39, 62},  {40, 28}, {41, 29}, {42, 30}, {44, 69}, {45, 70},
        {46, 71}, {48, 72}, {49, 73}, {50, 74},  {52, 52}, {53, 53}, {54, 54}, {56, 55}, {57, 56},
        {58, 57}, {60, 58}, {61, 59}, {62, 60},  {64, 40}, {65, 41}, {66, 42}, {68, 78}, {69, 79},
        {70, 80}, {71, 99}, {72, 81}, {73, 82},  {74, 83}, {76, 84}, {77, 85}, {78, 86}, {80, 87},
        {81, 88}, {82, 89}, {84, 90}, {85, 91},  {86, 92}, {88, 93}, {89, 94}, {90, 95}, {92, 96},
        {93, 97}, {94, 98}, {99, 75}, {227, 76},
    };
    for (const auto& p : pairs)
        t.types[p[0]] = s8(p[1]);
    return t;
}
constexpr SelectorTypes kSelectorTypes = makeSelectorTypes();

// Takes words already decrypted. The top nibble of a picks the operation, and some operations
// carry the target address in v and the operand in a.
void addVersion1Line(const char* code, const char* description, u32 a, u32 v) {
    constexpr s32 origin = kGbaCheatOriginGameSharkV1;
    const u32 full = a & 0x0FFFFFFF;
    // Keeps the whole of a as the address, top nibble included, so that no bit of an unrecognised
    // line is lost.
    auto unknown = [&] { append(code, description, a, a, v, origin, -1); };
    switch (a >> 28) {
    case 0:
    case 1:
    case 2: append(code, description, a, full, v, origin, s32(a >> 28)); return;
    case 3:
        switch ((a >> 16) & 0xFF) {
        case 0x00: append(code, description, a, full, v, origin, 103); return;
        case 0x10: append(code, description, a, v & 0x0FFFFFFF, a & 0xFF, origin, 42); return;
        case 0x20:
            // The amount is stored negated modulo 2^32, so type 42 serves both directions: a =
            // 0x30200005 gives the value 0xFFFFFFFB.
            append(code, description, a, v & 0x0FFFFFFF, 0u - (a & 0xFF), origin, 42);
            return;
        case 0x30: append(code, description, a, v & 0x0FFFFFFF, a & 0xFFFF, origin, 42); return;
        case 0x40:
            append(code, description, a, v & 0x0FFFFFFF, 0u - (a & 0xFFFF), origin, 42);
            return;
        case 0x50: append(code, description, a, full, v, origin, 104); return;
        case 0x60: append(code, description, a, full, v, origin, 105); return;
        default: unknown(); return;
        }
    case 6: {
        // The word counts halfwords: doubled, its low 28 bits address the patch.
        const u32 shifted = a << 1;
        // For a = 0x64001234 the doubled word is 0xC8002468 and the address 0x08002468. The
        // doubled word, not a, is also what the row keeps as its raw word.
        if ((v & 0xFF000000) == 0)
            append(code, description, shifted, shifted & 0x0FFFFFFF, v & 0xFFFF, origin, 3);
        else
            append(code, description, shifted, shifted, v, origin, -1);
        return;
    }
    case 8:
        // Bits 20-23 select the operation and are masked out of the address: 0x82101234 is type 4
        // at 0x02001234.
        switch ((a >> 20) & 0xF) {
        case 1: append(code, description, a, a & 0x0F0FFFFF, v, origin, 4); return;
        case 2: append(code, description, a, a & 0x0F0FFFFF, v, origin, 5); return;
        case 4: append(code, description, a, a & 0x0F0FFFFF, 0, origin, 6); return;
        case 15: append(code, description, a, 0, v & 0xFFFF, origin, 31); return;
        default: unknown(); return;
        }
    case 0xD: {
        // Must come before the kind test, which would read seed bits as a condition and cut the
        // top nibble off the address. addGameSharkAdvanceCode finds the seed by this exact
        // address.
        if (a == kSeedChangeAddress) {
            append(code, description, a, kSeedChangeAddress, v, origin, -1);
            return;
        }
        constexpr s32 types[4] = {8, 10, 106, 107};
        // The kind indexes the types above: v = 0x00100063 gives type 10 with the value 0x63.
        const u32 kind = (v >> 20) & 0xF;
        if (kind < 4)
            append(code, description, a, full, v & 0xFFFF, origin, types[kind]);
        else
            unknown();
        return;
    }
    case 0xE:
        // The top nibble of v, 0 to 3, gives types 108 to 111; the address comes from v and the
        // operand from the low half of a.
        if ((v >> 28) < 4)
            append(code, description, a, v & 0x0FFFFFFF, a & 0xFFFF, origin, s32(108 + (v >> 28)));
        else
            unknown();
        return;
    case 0xF:
        append(code, description, a, full, v, origin, 112);
        // One address is shared by all code kinds, so the last hook line added replaces any
        // earlier one.
        cheatMasterAddress = full;
        return;
    default: unknown(); return;
    }
}

void addVersion3Line(const char* code, const char* description, u32 a, u32 v) {
    constexpr s32 origin = kGbaCheatOriginGameSharkV3;
    // Tested first because these top bytes would otherwise give selectors 98 and 226, which have
    // no type. The hook keeps the low 25 bits: 0xC4000130 becomes 0x08000130.
    if (((a >> 24) & 0xFE) == 0xC4) {
        const u32 hook = (a & 0x01FFFFFF) | 0x08000000;
        append(code, description, a, hook, v, origin, 112);
        cheatMasterAddress = hook;
        return;
    }
    // Bits 25-31 form the low seven bits and bit 24 becomes bit 7, so top byte 0xC6 is selector 99
    // and 0xC7 is selector 227.
    const u32 selector = (a >> 25) | ((a >> 24) & 1) << 7;
    // Bits 20-23 move up to 24-27 and the low 18 bits stay: 0x00201234 becomes 0x02001234.
    const u32 decoded = ((a & 0x00F00000) << 4) | (a & 0x0003FFFF);
    if (selector == 0 && a != 0) {
        append(code, description, a, decoded, v, origin, 23);
        return;
    }
    // Here a is zero, so v carries both the operation and its operand. For v = 0x10201234 the kind
    // is 8, giving type 12 and the operand 0x02001234. An unlisted kind keeps v whole with type
    // -1.
    if (selector == 0) {
        const u32 special = ((v & 0x00F00000) << 4) | (v & 0x0003FFFF);
        const u32 kind = v >> 25;
        s32 type = -1;
        u32 value = v;
        if (kind == 4) {
            type = 31;
            value = v & 0xFFFFFF;
        } else if (kind >= 8 && kind <= 10) {
            type = s32(12 + kind - 8);
            value = special;
        } else if (kind >= 12 && kind <= 15) {
            constexpr s32 slots[4] = {15, 100, 101, 102};
            type = slots[kind - 12];
            value = v & 0xFFFFFF;
        } else if (kind == 32) {
            type = 77;
            value = special;
        } else if (kind >= 64 && kind <= 66) {
            type = s32(16 + kind - 64);
            value = special;
        }
        append(code, description, 0, 0, value, origin, type);
        return;
    }
    const s32 type = kSelectorTypes.types[selector];
    // Without a known type the address stays undecoded, since the packing may not apply.
    append(code, description, a, type < 0 ? a : decoded, v, origin, type);
}

} // namespace

s32 countCodeBreakerCodes() {
    s32 n = 0;
    for (int i = 0; i < gbaCheatCount; i++)
        if (gbaCheatTable[i].origin == kGbaCheatOriginCodeBreaker) n++;
    return n;
}

// Entry i is the effect of byte i on a CRC-16 with polynomial 0x1021, highest bit first; entry 1
// is 0x1021.
void buildCrc16Table() {
    for (int i = 0; i < 256; i++) {
        u16 crc = u16(i << 8);
        for (int b = 0; b < 8; b++)
            crc = u16(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        romCrc16Table[i] = crc;
    }
    romCrc16TableBuilt = true;
}

// Covers only the first 64 KB, so a loaded ROM buffer must be at least that long. Without a ROM
// the result is the start value 0xFFFF.
u16 computeRomCrc16() {
    if (!romCrc16TableBuilt) buildCrc16Table();
    u16 crc = 0xFFFF;
    if (!romBuffer) return crc;
    for (int i = 0; i < 0x10000; i++)
        crc = u16(crc << 8 ^ romCrc16Table[(crc >> 8 ^ romBuffer[i]) & 0xFF]);
    return crc;
}

CodeBreakerSeedRecord makeCodeBreakerSeedRecord(u32 address, u32 value) {
    // The initialisers are positional and must follow the field order of the struct.
    return {1,
            u8(value),
            u8(address >> 16),
            u8(value >> 8),
            u8((address >> 24) & 0x0F),
            u16(address),
            address,
            value};
}

// Derives everything decryptCodeBreakerCode needs from one master code. The generator is seeded
// three times, and each part depends on the draws made since the last seeding, so no draw may be
// added, dropped or moved. cheatDeviceKeys must be set before the call.
void deriveCodeBreakerSeeds(const CodeBreakerSeedRecord& record) {
    const CheatDeviceKeys& keys = *cheatDeviceKeys;
    CodeBreakerSeeds& s = codeBreakerSeeds;
    s.generatorState = record.valueLow ^ keys.codeBreakerSeedXor1;
    for (int i = 0; i < 48; i++)
        s.permutation[i] = u8(i);
    // Swapping entries keeps the table a permutation of 0-47; equal x and y leave it as it is.
    for (int i = 0; i < 80; i++) {
        const u32 x = generatorDraw() % 48;
        const u32 y = generatorDraw() % 48;
        const u8 t = s.permutation[x];
        s.permutation[x] = s.permutation[y];
        s.permutation[y] = t;
    }
    s.generatorState = keys.codeBreakerStart;
    // Each round feeds a full draw back in as the new state.
    for (int i = 0; i < record.rounds; i++)
        s.generatorState = generatorDraw();
    s.xorWord2 = generatorDraw();
    s.xorHalf2 = u16(generatorDraw());
    s.generatorState = record.valueHigh ^ keys.codeBreakerSeedXor2;
    // Between 0 and 255 rounds, set by the second byte of the master value.
    for (int i = 0; i < record.valueHigh; i++)
        s.generatorState = generatorDraw();
    s.xorWord1 = generatorDraw();
    s.xorHalf1 = u16(generatorDraw());
    s.mixingWord = record.address;
    s.masterValue = record.value;
}

void seedCodeBreakerFromMaster(u32 address, u32 value) {
    deriveCodeBreakerSeeds(makeCodeBreakerSeedRecord(address, value));
}

// Undoes the cipher on 48 bits, the address word followed by the low half of value: bit swaps, XOR
// with the first pair of seeds, byte mixing, XOR with the second pair. The seeds are only read, so
// decrypting one code does not affect the next.
void decryptCodeBreakerCode(u32& address, u32& value) {
    const CodeBreakerSeeds& s = codeBreakerSeeds;
    u8 w[6] = {u8(address >> 24), u8(address >> 16), u8(address >> 8),
               u8(address),       u8(value >> 8),    u8(value)};
    auto bit = [&w](int n) { return (w[n >> 3] >> (n & 7)) & 1; };
    auto setBit = [&w](int n, int b) {
        w[n >> 3] = u8((w[n >> 3] & ~(1 << (n & 7))) | (b << (n & 7)));
    };
    // Swaps do not commute, so running from 0 up would give another bit order.
    for (int n = 47; n >= 0; n--) {
        const int m = s.permutation[n] % 48;
        // Both bits are read before either is written, or the second write would copy the first.
        const int bn = bit(n), bm = bit(m);
        setBit(n, bm);
        setBit(m, bn);
    }
    const u32 a = (u32(w[0]) << 24 | u32(w[1]) << 16 | u32(w[2]) << 8 | w[3]) ^ s.xorWord1;
    const u32 v = (u32(w[4]) << 8 | w[5]) ^ s.xorHalf1;
    const u8 a0 = u8(a), a1 = u8(a >> 8), a2 = u8(a >> 16), a3 = u8(a >> 24);
    const u8 v0 = u8(v), v1 = u8(v >> 8);
    const u8 m0 = u8(s.mixingWord), m1 = u8(s.mixingWord >> 8);
    // Every mixed byte is built from the bytes as they were before mixing, never from another
    // mixed byte.
    const u32 mixedA = u32(u8(m0 ^ m1 ^ a2 ^ a3)) << 24 | u32(u8(m0 ^ a1 ^ a3)) << 16 |
                       u32(u8(m0 ^ a0 ^ a2)) << 8 | u8(m0 ^ a1 ^ v1);
    const u32 mixedV = u32(u8(m0 ^ a0 ^ v0)) << 8 | u8(m0 ^ v1);
    address = mixedA ^ s.xorWord2;
    value = (mixedV ^ s.xorHalf2) & 0xFFFF;
}

// The low seed byte picks where to start in one table and the high byte where to start in the
// other, both wrapping at 256. Seed 0x01FF builds word 1 from low[0] added to each of high[1] to
// high[4].
void makeGameSharkKeys(u16 seed, bool actionReplay) {
    const int version = actionReplay ? 1 : 0;
    const u8* low = cheatDeviceKeys->gameSharkLow[version];
    const u8* high = cheatDeviceKeys->gameSharkHigh[version];
    const int h = seed >> 8;
    for (int i = 0; i < 4; i++) {
        const u8 b = low[(seed + i) & 0xFF];
        u32 word = 0;
        for (int k = 0; k < 4; k++)
            word = word << 8 | u8(b + high[(h + k) & 0xFF]);
        gameSharkKeys[version][i] = word;
    }
}

// TEA decryption with the key words last built for the same version; makeGameSharkKeys must run
// first.
void decryptGameSharkCode(u32& address, u32& value, bool actionReplay) {
    const u32* k = gameSharkKeys[actionReplay ? 1 : 0];
    // Decryption starts from the sum that encryption ends with, 0xC6EF3720 modulo 2^32, and counts
    // down to zero.
    u32 sum = kTeaDelta * 32;
    u32 a = address, v = value;
    for (int i = 0; i < 32; i++) {
        // The value half is undone before the address half, the reverse of encryption; each step
        // needs the other half as it stands at that point.
        v -= ((a << 4) + k[2]) ^ (a + sum) ^ ((a >> 5) + k[3]);
        a -= ((v << 4) + k[0]) ^ (v + sum) ^ ((v >> 5) + k[1]);
        sum -= kTeaDelta;
    }
    address = a;
    value = v;
}

void addCodeBreakerCode(const char* code, const char* description) {
    u32 a = 0, v = 0;
    // The length is tested first, which keeps the reads at positions 8 and 9 inside the string.
    if (std::strlen(code) != kCodeBreakerLength || code[8] != ' ' || !parseHex(code, 8, a) ||
        !parseHex(code + 9, 4, v)) {
        showErrorBox(39, "Invalid CBA code. Format is XXXXXXXX YYYY.");
        return;
    }
    constexpr s32 origin = kGbaCheatOriginCodeBreaker;
    // Only the first CodeBreaker row can set the seeds. It is parsed as typed, without decryption.
    if (countCodeBreakerCodes() == 0 && (a >> 28) == 9) {
        seedCodeBreakerFromMaster(a, v);
        append(code, description, a, a & 0x0FFFFFFF, v, origin, -1);
        return;
    }
    const int first = firstCodeBreakerLine();
    // The text as typed is checked, not the decoded address, since only a master line entered
    // first means that the seeds apply.
    if (first >= 0 && gbaCheatTable[first].codeText[0] == '9') decryptCodeBreakerCode(a, v);
    // Operand lines of a multi-line code are stored raw, before the switch could take their top
    // nibble for an operation. They are encrypted like the rest, so decryption comes first. With
    // an empty table the index passed is -1.
    if (isMultiLineGbaCheat(gbaCheatCount - 1) || codeBreakerPendingLines > 0) {
        append(code, description, a, a, v, origin, -1);
        if (codeBreakerPendingLines > 0) codeBreakerPendingLines--;
        return;
    }
    const u32 even = a & 0x0FFFFFFE;
    const u32 full = a & 0x0FFFFFFF;
    switch (a >> 28) {
    case 0x0:
        // A mismatch only warns; the row is added either way. The CRC has 16 bits, so a match
        // needs the upper half of a to be zero.
        if (computeRomCrc16() != a)
            showErrorBox(40, "Warning: Codes seem to be for a different game.\nCodes may not "
                             "work correctly.");
        append(code, description, a, full, v, origin, -1);
        return;
    case 0x1: {
        const u32 hook = (a & 0x01FFFFFF) | 0x08000000;
        append(code, description, a, hook, v, origin, 112);
        cheatMasterAddress = hook;
        return;
    }
    case 0x2: append(code, description, a, even, v, origin, 33); return;
    case 0x3: append(code, description, a, full, v, origin, 0); return;
    case 0x4: append(code, description, a, even, v, origin, 9); return;
    case 0x5:
        append(code, description, a, even, v, origin, 36);
        // Counted after the append, so that the last index is this row. Each following code then
        // takes one off until normal decoding resumes.
        codeBreakerPendingLines = u16(countGbaCheatLines(gbaCheatCount - 1));
        return;
    case 0x6: append(code, description, a, even, v, origin, 11); return;
    case 0x7: append(code, description, a, even, v, origin, 8); return;
    case 0x8: append(code, description, a, even, v, origin, 1); return;
    case 0x9: append(code, description, a, a, v, origin, -1); return;
    case 0xA: append(code, description, a, even, v, origin, 10); return;
    case 0xB: append(code, description, a, even, v, origin, 35); return;
    case 0xC: append(code, description, a, even, v, origin, 34); return;
    case 0xD:
        // Sub-kinds 0x00, 0x10 and 0x20 are stored; a larger one adds no row.
        if ((a & 0xF0) < 0x30) append(code, description, a, a & 0xF0, v, origin, 7);
        return;
    // The 16-bit value is sign-extended: 0xFFFE is stored as 0xFFFFFFFE.
    case 0xE: append(code, description, a, full, u32(s32(s16(u16(v)))), origin, 32); return;
    default: append(code, description, a, even, v, origin, 50); return;
    }
}

void addGameSharkAdvanceCode(const char* code, const char* description, bool actionReplay) {
    u32 a = 0, v = 0;
    if (std::strlen(code) != kGameSharkLength || !parseHex(code, 8, a) ||
        !parseHex(code + 8, 8, v)) {
        showErrorBox(33, "Invalid GSA code. Format is XXXXXXXXYYYYYYYY");
        return;
    }
    const s32 origin = actionReplay ? kGbaCheatOriginGameSharkV3 : kGbaCheatOriginGameSharkV1;
    u16 seed = 0;
    // Searching backwards finds the newest seed change of the same origin; with none the seed
    // stays 0. The keys are rebuilt on every call, so they follow the rows present at that moment.
    for (int i = gbaCheatCount - 1; i >= 0; i--) {
        if (gbaCheatTable[i].address == kSeedChangeAddress && gbaCheatTable[i].origin == origin) {
            seed = u16(gbaCheatTable[i].value);
            break;
        }
    }
    makeGameSharkKeys(seed, actionReplay);
    decryptGameSharkCode(a, v, actionReplay);
    if (v == kGameIdValue) {
        // The four-character game code in the cartridge header, or 0 without a ROM, which then
        // differs from any other id.
        const u32 game = romBuffer ? readLe32(romBuffer + 0xAC) : 0;
        if (a != game) {
            // The lowest byte is the first character: 0x44434241 reads "ABCD".
            char wanted[5] = {char(a), char(a >> 8), char(a >> 16), char(a >> 24), 0};
            char current[5] = {char(game), char(game >> 8), char(game >> 16), char(game >> 24), 0};
            showErrorBox(38,
                         "Warning: cheats are for game %s. Current game is %s.\nCodes may not "
                         "work correctly.",
                         wanted, current);
        }
        append(code, description, a, a & 0x0FFFFFFF, v, origin, -1);
        return;
    }
    // Operand lines must bypass the version decoders, which would read their bits as an operation.
    if (isMultiLineGbaCheat(gbaCheatCount - 1)) {
        append(code, description, a, a, v, origin, -1);
        return;
    }
    if (actionReplay)
        addVersion3Line(code, description, a, v);
    else
        addVersion1Line(code, description, a, v);
}

namespace {

// A cursor over a whole SharkPort file; every length and count is checked against what
// is left before it is used.
struct SharkPortReader {
    const std::vector<u8>& bytes;
    // Never passes the end of bytes, so the subtraction in has cannot wrap.
    size_t at = 0;
    // Once false it stays false and every later read yields 0 or null, so callers may test it
    // after several reads.
    bool ok = true;

    bool has(size_t n) const { return ok && n <= bytes.size() - at; }
    s32 readInt() {
        if (!has(4)) {
            ok = false;
            return 0;
        }
        const s32 v = s32(readLe32(bytes.data() + at));
        at += 4;
        return v;
    }
    // A length or count that the rest of the file can hold at unit bytes each.
    s32 readCount(size_t unit) {
        const s32 n = readInt();
        // Negative counts are refused before the cast to an unsigned size.
        if (!ok || n < 0 || !has(size_t(n) * unit)) {
            ok = false;
            return 0;
        }
        return n;
    }
    const u8* take(size_t n) {
        if (!has(n)) {
            ok = false;
            return nullptr;
        }
        // The pointer aims into bytes and lasts only while that vector is unchanged.
        const u8* p = bytes.data() + at;
        at += n;
        return p;
    }
};

constexpr char kSharkPortMagic[] = "SharkPortCODES";
// A 4-byte length, the 14-byte magic and 12 bytes that are not examined come before the game
// count.
constexpr size_t kSharkPortGamesAt = 30;
constexpr size_t kSharkPortLineBytes = 12;

bool readSharkPortFile(const char* path, std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    u8 chunk[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before the insert, so the buffer never grows past the limit.
        if (bytes.size() + n > size_t(kMaxSharkPortBytes)) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    // The extra 4 bytes let callers read the game count without a check of their own.
    if (!ok || bytes.size() < kSharkPortGamesAt + 4) return false;
    return readLe32(bytes.data()) == 14 && std::memcmp(bytes.data() + 4, kSharkPortMagic, 14) == 0;
}

} // namespace

int countSharkPortGames(const char* path) {
    std::vector<u8> bytes;
    if (!readSharkPortFile(path, bytes)) return -1;
    const s32 games = s32(readLe32(bytes.data() + kSharkPortGamesAt));
    // The count is the file's own claim and is not compared with the games that follow.
    return games < 0 ? -1 : games;
}

// Records vary in length, so the games before gameIndex, which counts from 0, are walked field by
// field. Returns false if the file fails its checks, breaks off or lacks that game; rows added
// before a break stay in the table.
bool importSharkPortFile(const char* path, int gameIndex, bool actionReplay) {
    std::vector<u8> bytes;
    if (!readSharkPortFile(path, bytes)) return false;
    SharkPortReader r{bytes, kSharkPortGamesAt};
    const s32 games = r.readInt();
    for (s32 g = 0; r.ok && g < games; g++) {
        r.take(size_t(r.readCount(1)));
        // One byte each is a lower bound for a cheat's size, enough to refuse absurd counts early.
        const s32 cheats = r.readCount(1);
        for (s32 c = 0; r.ok && c < cheats; c++) {
            const s32 descriptionLength = r.readCount(1);
            const u8* text = r.take(size_t(descriptionLength));
            r.take(size_t(r.readCount(1))); // the note
            r.take(4);
            const s32 lines = r.readCount(kSharkPortLineBytes);
            // Tested before text is used, which may be null after a failed read.
            if (!r.ok) break;
            if (g != gameIndex) {
                r.take(size_t(lines) * kSharkPortLineBytes);
                continue;
            }
            char description[32] = {};
            // At most 31 bytes are copied, so the zeroed last byte still ends the string.
            std::memcpy(description, text, size_t(descriptionLength < 31 ? descriptionLength : 31));
            // Two records make one 16-digit code, each giving 8 digits after its first 4 bytes.
            // readCount has already checked room for all of them, so neither pointer is null.
            for (s32 l = 0; l + 1 < lines; l += 2) {
                const u8* first = r.take(kSharkPortLineBytes);
                const u8* second = r.take(kSharkPortLineBytes);
                char digits[17] = {};
                std::memcpy(digits, first + 4, 8);
                std::memcpy(digits + 8, second + 4, 8);
                addGameSharkAdvanceCode(digits, description, actionReplay);
            }
            // An unpaired last record is consumed so that the cursor lands on the next cheat.
            if (lines % 2) r.take(kSharkPortLineBytes);
        }
        if (g == gameIndex) return r.ok;
    }
    return false;
}
