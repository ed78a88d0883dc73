// Script tables emu (also zub), memory and joypad: frame control and counters, the loaded
// machine's memory and registers, and the controllers.
#include <cstdio>
#include <cstring>

#include "gb/gb_cpu.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "services/lua/lua_api.h"
#include "services/lua/lua_host.h"
#include "services/memory_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"

namespace {

// byterange reads past this many bytes are refused: a table that size is already 16 M
// entries.
constexpr lua_Integer kMaxByteRange = 0x1000000;

// ---- Memory cells ---------------------------------------------------------------------
// Each byte of a multi-byte access is looked up on its own, so an access at the end of a
// block wraps inside it instead of reading past it; unbacked places read 0 and ignore writes.

u8* gbaCell(u32 address) {
    // The timer counters sit in the 0x04 page, and catching the timers up first brings them to the
    // present before the cell is used. Reads and writes both come through here, so this happens
    // for each byte of an access that lands on a counter.
    if ((address >> 24) == 0x04 && isTimerCounterOffset(address & 0x3FF)) gbaCatchUpTimers();
    const PageMapEntry& e = pageMap[address >> 24];
    if (!e.base || e.mask == 0) return nullptr; // unmapped pages share one cell
    // The mask folds mirrors onto the block: with a mask of 0x7FFF, address 0x03008001 lands on
    // offset 1.
    return e.base + (address & e.mask);
}

u8* gbCell(u32 address) {
    // Only the low 16 bits count, so 0x1C000 names the same cell as 0xC000.
    u32 a = address & 0xFFFF;
    // 0xE123 becomes 0xC123, which is page 0xC, offset 0x123. The range stops at 0xFDFF, so
    // addresses from 0xFE00 up are looked up in their own page.
    if (a >= 0xE000 && a <= 0xFDFF) a -= 0x2000; // echo of work RAM
    u8* page = gbPageMap[a >> 12];
    return page ? page + (a & 0xFFF) : nullptr;
}

// Null stands for no game loaded as well as for an unbacked address, and callers must test for it
// before using the pointer.
u8* memoryCell(u32 address) {
    if (!romLoaded) return nullptr;
    return machineKind == 0 ? gbaCell(address) : gbCell(address);
}

// Puts the bytes together with the lowest address as the least significant: 0x34 followed by 0x12
// gives 0x1234. A missing cell leaves its eight bits at 0 while the other bytes still count. Size
// is at most 4, which keeps the shift within 32 bits.
u32 readMemory(u32 address, int size) {
    u32 value = 0;
    for (int i = 0; i < size; ++i) {
        const u8* cell = memoryCell(address + u32(i));
        if (cell) value |= u32(*cell) << (8 * i);
    }
    return value;
}

// Stores straight into the backing memory, lowest byte first, and does the follow-up work here:
// marking the changed bytes, flagging video memory and running the write hook.
void writeMemory(u32 address, int size, u32 value) {
    for (int i = 0; i < size; ++i) {
        u8* cell = memoryCell(address + u32(i));
        if (cell) {
            *cell = u8(value >> (8 * i));
            // Marked byte by byte because the next byte of the same access may lie in another
            // block or wrap to the start of this one.
            markStateBytes(cell, 1);
        }
    }
    // Set without looking at the address, so a write anywhere counts as touching all of video
    // memory.
    videoMemoryWritten = kAllVideoMemoryWritten;
    // Comes after the loop so that a hook reading the address back sees the complete new value. It
    // is called once for the whole access, even when no cell took a byte.
    checkMemoryHook(address, size, MEMHOOK_WRITE);
}

// Must hold before readGbRom is called, since that function uses the cartridge pointer without
// testing it.
bool gbRomLoaded() {
    return romLoaded && machineKind != 0 && gbCartRom;
}

// The address is an offset into the cartridge image, not a place in the processor's address space,
// so the bank currently mapped makes no difference. The mask wraps it: with a mask of 0x7FFF,
// offset 0x8000 reads byte 0.
u32 readGbRom(u32 address, int size) {
    u32 value = 0;
    for (int i = 0; i < size; ++i)
        value |= u32(gbCartRom[(address + u32(i)) & u32(gbCartRomMask)]) << (8 * i);
    return value;
}

// Unsigned values go out as lua_Number because lua_Integer may be only 32 bits wide, where
// 0xFFFFFFFF would turn into -1.
void pushSized(lua_State* state, u32 value, int size, bool isSigned) {
    if (!isSigned) {
        lua_pushnumber(state, lua_Number(value));
        return;
    }
    // Exactly one of these must match, so that one value is pushed; size has to be 1, 2 or 4. The
    // narrowing extends the sign: 0xFF at size 1 gives -1.
    if (size == 1) lua_pushinteger(state, s8(value));
    if (size == 2) lua_pushinteger(state, s16(value));
    if (size == 4) lua_pushinteger(state, s32(value));
}

// Size and sign are template arguments because Lua calls a plain function pointer; each
// combination in the table below is its own function. A negative address wraps to 32 bits, so -1
// means 0xFFFFFFFF.
template <int Size, bool Signed> int readMemoryFn(lua_State* state) {
    const u32 address = u32(luaL_checkinteger(state, 1));
    pushSized(state, readMemory(address, Size), Size, Signed);
    return 1;
}

// Bits of the value above the size are dropped: writing 0x1FF as a byte stores 0xFF.
template <int Size> int writeMemoryFn(lua_State* state) {
    const u32 address = u32(luaL_checkinteger(state, 1));
    const u32 value = u32(luaL_checkinteger(state, 2));
    writeMemory(address, Size, value);
    return 0;
}

// A negative count takes the bytes just below the address.
bool byteRange(lua_State* state, u32* start, lua_Integer* count) {
    // Address 0x02000010 with count -4 gives start 0x0200000C and count 4, so callers can run
    // upwards from the start in either case.
    const u32 address = u32(luaL_checkinteger(state, 1));
    lua_Integer n = luaL_checkinteger(state, 2);
    // Checked before the count is negated, narrowed to int or used to size a table. The limit
    // itself is still accepted.
    if (n > kMaxByteRange || n < -kMaxByteRange)
        return luaL_error(state, "byte range of %d bytes is too large", int(n)) != 0;
    *start = n < 0 ? u32(s64(address) + n) : address;
    *count = n < 0 ? -n : n;
    // Callers may ignore the result, because luaL_error jumps out of the function instead of
    // returning.
    return true;
}

int readByteRange(lua_State* state) {
    u32 start = 0;
    lua_Integer count = 0;
    byteRange(state, &start, &count);
    lua_createtable(state, int(count), 0);
    // Lua arrays start at 1, so the byte at start goes to index 1. For a negative count that is
    // the lowest address, not the one the script passed.
    for (lua_Integer i = 0; i < count; ++i) {
        lua_pushinteger(state, readMemory(start + u32(i), 1));
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}

// Returns nil without a Game Boy cartridge, which a script can tell apart from a byte that is 0.
// The address is checked first, so a bad argument raises an error either way.
template <int Size, bool Signed> int readGbRomFn(lua_State* state) {
    const u32 address = u32(luaL_checkinteger(state, 1));
    if (!gbRomLoaded()) {
        lua_pushnil(state);
        return 1;
    }
    pushSized(state, readGbRom(address, Size), Size, Signed);
    return 1;
}

int readGbRomRange(lua_State* state) {
    u32 start = 0;
    lua_Integer count = 0;
    byteRange(state, &start, &count);
    if (!gbRomLoaded()) {
        // An empty range needs no cartridge and still gives an empty table; nil is kept for bytes
        // that could not be read.
        if (count == 0)
            lua_newtable(state);
        else
            lua_pushnil(state);
        return 1;
    }
    lua_createtable(state, int(count), 0);
    for (lua_Integer i = 0; i < count; ++i) {
        lua_pushinteger(state, readGbRom(start + u32(i), 1));
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}

// ---- Registers ------------------------------------------------------------------------

struct RegisterName {
    // Must be in lower case, because the lookup folds only the script's spelling.
    const char* name;
    // Points to a u32 when width is 4 and to a u16 for widths 1 and 2; the casts in getRegister
    // and setRegister rely on this.
    void* variable;
    int width;
    int byteOffset; // within a 16-bit pair: 1 high byte, 0 low byte
};

// Pointers into the variables of both machines; a Game Boy name always means the Game Boy's
// variable, whichever machine runs.
const RegisterName registerNames[] = {
    {"r0", &armRegisterFile[0], 4, 0},
    {"r1", &armRegisterFile[1], 4, 0},
    {"r2", &armRegisterFile[2], 4, 0},
    {"r3", &armRegisterFile[3], 4, 0},
    {"r4", &armRegisterFile[4], 4, 0},
    {"r5", &armRegisterFile[5], 4, 0},
    {"r6", &armRegisterFile[6], 4, 0},
    {"r7", &armRegisterFile[7], 4, 0},
    {"r8", &armRegisterFile[8], 4, 0},
    {"r9", &armRegisterFile[9], 4, 0},
    {"r10", &armRegisterFile[10], 4, 0},
    {"r11", &armRegisterFile[11], 4, 0},
    {"r12", &armRegisterFile[12], 4, 0},
    {"r13", &armRegisterFile[13], 4, 0},
    {"r14", &armRegisterFile[14], 4, 0},
    {"r15", &armRegisterFile[15], 4, 0},
    {"cpsr", &armRegisterFile[16], 4, 0},
    {"spsr", &armRegisterFile[17], 4, 0},
    {"a", &gbCpuAF, 1, 1},
    {"f", &gbCpuAF, 1, 0},
    {"b", &gbCpuBC, 1, 1},
    {"c", &gbCpuBC, 1, 0},
    {"d", &gbCpuDE, 1, 1},
    {"e", &gbCpuDE, 1, 0},
    {"h", &gbCpuHL, 1, 1},
    {"l", &gbCpuHL, 1, 0},
    {"af", &gbCpuAF, 2, 0},
    {"bc", &gbCpuBC, 2, 0},
    {"de", &gbCpuDE, 2, 0},
    {"hl", &gbCpuHL, 2, 0},
    {"sp", &gbCpuSP, 2, 0},
    {"pc", &gbCpuPC, 2, 0},
};

// Folds only a, so b must already be lower case. Both strings must end together, which keeps "r1"
// from matching "r15".
bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        if (x != *b) return false;
    }
    return *a == 0 && *b == 0;
}

const RegisterName* findRegister(const char* name) {
    for (const RegisterName& r : registerNames)
        if (sameNameIgnoringCase(name, r.name)) return &r;
    return nullptr;
}

int getRegister(lua_State* state) {
    const RegisterName* r = findRegister(luaL_checkstring(state, 1));
    if (!r) {
        lua_pushnil(state);
        return 1;
    }
    // ARM registers come out signed, so 0x80000000 reads as -2147483648, while the Game Boy ones
    // below are never negative. With AF at 0x12B0, "a" gives 0x12 and "f" gives 0xB0.
    if (r->width == 4) {
        lua_pushinteger(state, s32(*static_cast<u32*>(r->variable)));
    } else {
        const u16 pair = *static_cast<u16*>(r->variable);
        lua_pushinteger(state, r->width == 2 ? pair : (pair >> (8 * r->byteOffset)) & 0xFF);
    }
    return 1;
}

int setRegister(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    const u32 value = u32(luaL_checkinteger(state, 2));
    const RegisterName* r = findRegister(name);
    // An unknown name is ignored without an error, though both arguments have been checked by
    // then.
    if (!r) return 0;
    // For r15, 0x08000103 is stored as 0x08000100 in ARM state and as 0x08000102 in Thumb state.
    // The other registers take the value as given.
    if (r->width == 4) {
        // r15 aligned to the state's opcode size, as the processor's own writes are.
        const bool pc = r->variable == &armRegisterFile[15];
        *static_cast<u32*>(r->variable) = !pc ? value : inArmState ? value & ~3u : value & ~1u;
        return 0;
    }
    // A reference into the pair, so that writing one half keeps the other: with BC at 0xABCD,
    // setting "b" to 0x12 leaves 0x12CD.
    u16& pair = *static_cast<u16*>(r->variable);
    if (r->width == 2)
        pair = u16(value);
    else if (r->byteOffset == 1)
        pair = u16((pair & 0x00FF) | ((value & 0xFF) << 8));
    else
        pair = u16((pair & 0xFF00) | (value & 0xFF));
    return 0;
}

// ---- emu ------------------------------------------------------------------------------

int frameCount(lua_State* state) {
    // While a movie is active its own frame number is given, so the count follows the movie and
    // not the frames emulated so far.
    lua_pushinteger(state, isMovieActive() ? currentMovie.currentFrame : emulatedFrameCount);
    return 1;
}

int lagCount(lua_State* state) {
    lua_pushinteger(state, lagFrameCount);
    return 1;
}

int lagged(lua_State* state) {
    lua_pushboolean(state, previousFrameLagged != 0);
    return 1;
}

int emulating(lua_State* state) {
    lua_pushboolean(state, romLoaded != 0);
    return 1;
}

int message(lua_State* state) {
    const char* text = luaL_checkstring(state, 1);
    if (luaFrontEnd.postMessage)
        luaFrontEnd.postMessage(text, 3000);
    else
        std::printf("%.40s\n", text);
    return 0;
}

// ---- joypad ---------------------------------------------------------------------------

const char* const buttonNames[10] = {"A",    "B",  "select", "start", "right",
                                     "left", "up", "down",   "R",     "L"};

// The format must hold one %d for the rejected port. The 0 after the comma only satisfies the
// return type, as luaL_error does not return.
int checkPort(lua_State* state, const char* format) {
    const lua_Integer port = luaL_checkinteger(state, 1);
    if (port < 0 || port > 4) return luaL_error(state, format, int(port)), 0;
    return int(port);
}

template <int Which> // 0 get, 1 getdown, 2 getup
int joypadRead(lua_State* state) {
    const int port = checkPort(state, "Invalid input port (valid range 0-4, specified %d)");
    // Ports 0 and 1 both read controller 0.
    const int controller = port == 0 ? 0 : port - 1;
    const u32 word = luaFrontEnd.readJoypad ? luaFrontEnd.readJoypad(controller) : 0;
    lua_newtable(state);
    // The bit number is the index into buttonNames, from bit 0 for A to bit 9 for L; higher bits
    // of the word are ignored.
    for (int bit = 0; bit < 10; ++bit) {
        const bool down = (word >> bit) & 1;
        // With only A held, get lists all ten buttons as true or false, getdown gives just A =
        // true, and getup gives the other nine as false.
        if (Which == 0 || (Which == 1 && down) || (Which == 2 && !down)) {
            lua_pushboolean(state, down);
            lua_setfield(state, -2, buttonNames[bit]);
        }
    }
    return 1;
}

int joypadSet(lua_State* state) {
    const int port = checkPort(state, "Invalid output port (valid range 0-4, specified %d)");
    luaL_checktype(state, 2, LUA_TTABLE);
    const int controller =
        port == 0 ? (luaFrontEnd.defaultController ? luaFrontEnd.defaultController() & 3 : 0)
                  : port - 1;
    // resumeLuaScript clears the mask before each resume, so a script has to call this again every
    // frame to keep its override.
    luaJoypadOverrideMask |= u8(1u << controller);
    // Starts with nothing pressed: a button missing from the table is held released, not left to
    // the player's live input.
    u32 word = 0;
    for (int bit = 0; bit < 10; ++bit) {
        lua_getfield(state, 2, buttonNames[bit]);
        // Lua's own truth applies, so the number 0 counts as pressed. A table with A = true and up
        // = 1 gives 0x41.
        if (!lua_isnil(state, -1) && lua_toboolean(state, -1)) word |= 1u << bit;
        lua_pop(state, 1);
    }
    luaJoypadValues[controller] = word;
    return 0;
}

const luaL_Reg emuFunctions[] = {
    {"frameadvance", luaFrameAdvance},
    {"pause", luaPause},
    {"framecount", frameCount},
    {"lagcount", lagCount},
    {"lagged", lagged},
    {"emulating", emulating},
    {"registerbefore", luaRegisterBefore},
    {"registerafter", luaRegisterAfter},
    {"registerexit", luaRegisterExit},
    {"message", message},
    {"print", luaPrint},
    {nullptr, nullptr},
};

// Names without a suffix read unsigned. "word" and "short" both mean 2 bytes, "dword" and "long"
// both mean 4, and "register" is the write hook.
const luaL_Reg memoryFunctions[] = {
    {"readbyte", readMemoryFn<1, false>},
    {"readbyteunsigned", readMemoryFn<1, false>},
    {"readbytesigned", readMemoryFn<1, true>},
    {"readword", readMemoryFn<2, false>},
    {"readwordunsigned", readMemoryFn<2, false>},
    {"readshort", readMemoryFn<2, false>},
    {"readshortunsigned", readMemoryFn<2, false>},
    {"readwordsigned", readMemoryFn<2, true>},
    {"readshortsigned", readMemoryFn<2, true>},
    {"readdword", readMemoryFn<4, false>},
    {"readdwordunsigned", readMemoryFn<4, false>},
    {"readlong", readMemoryFn<4, false>},
    {"readlongunsigned", readMemoryFn<4, false>},
    {"readdwordsigned", readMemoryFn<4, true>},
    {"readlongsigned", readMemoryFn<4, true>},
    {"readbyterange", readByteRange},
    {"writebyte", writeMemoryFn<1>},
    {"writeword", writeMemoryFn<2>},
    {"writeshort", writeMemoryFn<2>},
    {"writedword", writeMemoryFn<4>},
    {"writelong", writeMemoryFn<4>},
    {"getregister", getRegister},
    {"setregister", setRegister},
    {"gbromreadbyte", readGbRomFn<1, false>},
    {"gbromreadbyteunsigned", readGbRomFn<1, false>},
    {"gbromreadbytesigned", readGbRomFn<1, true>},
    {"gbromreadword", readGbRomFn<2, false>},
    {"gbromreadwordunsigned", readGbRomFn<2, false>},
    {"gbromreadshort", readGbRomFn<2, false>},
    {"gbromreadshortunsigned", readGbRomFn<2, false>},
    {"gbromreadwordsigned", readGbRomFn<2, true>},
    {"gbromreadshortsigned", readGbRomFn<2, true>},
    {"gbromreaddword", readGbRomFn<4, false>},
    {"gbromreaddwordunsigned", readGbRomFn<4, false>},
    {"gbromreadlong", readGbRomFn<4, false>},
    {"gbromreadlongunsigned", readGbRomFn<4, false>},
    {"gbromreaddwordsigned", readGbRomFn<4, true>},
    {"gbromreadlongsigned", readGbRomFn<4, true>},
    {"gbromreadbyterange", readGbRomRange},
    {"registerwrite", luaRegisterWrite},
    {"register", luaRegisterWrite},
    {"registerread", luaRegisterRead},
    {"registerexec", luaRegisterExec},
    {"registerrun", luaRegisterExec},
    {"registerexecute", luaRegisterExec},
    {nullptr, nullptr},
};

const luaL_Reg joypadFunctions[] = {
    {"get", joypadRead<0>},      {"read", joypadRead<0>},  {"getdown", joypadRead<1>},
    {"readdown", joypadRead<1>}, {"getup", joypadRead<2>}, {"readup", joypadRead<2>},
    {"set", joypadSet},          {"write", joypadSet},     {nullptr, nullptr},
};

} // namespace

void openLuaMachineTables(lua_State* state) {
    // The two calls build separate tables from one list, so a script that replaces a function in
    // emu leaves zub as it was.
    luaL_register(state, "emu", emuFunctions);
    luaL_register(state, "zub", emuFunctions);
    luaL_register(state, "memory", memoryFunctions);
    luaL_register(state, "joypad", joypadFunctions);
    // luaL_register leaves each table on the stack. This drops them along with anything the caller
    // had there, so the caller must keep nothing on it.
    lua_settop(state, 0);
}
