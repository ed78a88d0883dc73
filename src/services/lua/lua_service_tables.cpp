// Script tables savestate, movie, input, sound and avi, the global helpers, and the
// replacement of math.random by the program's SFMT generator.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gb/gb_frame_loop.h"
#include "gb/gb_memory_bus.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "services/lua/lua_api.h"
#include "services/lua/lua_host.h"
#include "services/lua/sfmt.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"

namespace {

// What the scripts read of the open movie.
s32 movieLengthFrames() {
    return s32(getMovieLength());
}
u32 movieRerecordCountValue() {
    return getMovieRerecordCount();
}
void setMovieRerecordCountValue(u32 count) {
    setMovieRerecordCount(count);
}
const char* movieFilePath() {
    return getMovieFileName();
}
const char* movieAuthorText() {
    // The buffer is static so that the pointer outlives the call; the next call overwrites it.
    // lua_pushstring makes its own copy, so the script's string does not change later.
    static char author[65]; // not saved: the text handed to the script
    getMovieAuthor(author);
    return author;
}
void stopMovieFromScript() {
    stopMovie(true);
}

constexpr const char* kSavestateMark = "zub Savestate";
constexpr int kPathBytes = 4096;

// ---- savestate ------------------------------------------------------------------------

int deleteStateFile(lua_State* state) {
    // Finalizer of anonymous savestates. The path is read from the metatable, since the userdata
    // itself carries no data. The C function lua_getmetatable ignores the "__metatable" field and
    // returns the real table.
    if (lua_getmetatable(state, 1)) {
        lua_getfield(state, -1, "filename");
        if (const char* path = lua_tostring(state, -1)) std::remove(path);
    }
    return 0;
}

// Makes an object that only names a state file; savestateSave and savestateLoad do the file work.
// A slot number from 1 to 12 gets its path from the front end, while nil or no argument gets a
// temporary file.
int savestateCreate(lua_State* state) {
    char path[kPathBytes] = {};
    const bool anonymous = lua_isnoneornil(state, 1);
    if (!anonymous) {
        const lua_Integer slot = luaL_checkinteger(state, 1);
        if (slot < 1 || slot > 12)
            return luaL_error(state, "invalid player's savestate %d", int(slot));
        // A front end without the callback is treated like one that reports failure.
        if (!luaFrontEnd.stateSlotPath || !luaFrontEnd.stateSlotPath(int(slot), path, kPathBytes))
            return luaL_error(state, "savestate failed");
    } else if (!luaFrontEnd.makeTempFile || !luaFrontEnd.makeTempFile("snlua", path, kPathBytes)) {
        return luaL_error(state, "savestate failed");
    }
    // The byte is never used. A userdata is needed because Lua 5.1 runs "__gc" only for userdata,
    // and each object gets a metatable of its own to hold its path.
    lua_newuserdata(state, 1);
    lua_newtable(state);
    lua_pushstring(state, kSavestateMark);
    // With this field set, a script's getmetatable returns the mark instead of the table and its
    // setmetatable fails, so the script cannot reach "filename" that way. savestatePath recognises
    // savestates by the same mark.
    lua_setfield(state, -2, "__metatable");
    lua_pushstring(state, path);
    lua_setfield(state, -2, "filename");
    // Only temporary files are deleted with their object; a numbered slot's file must survive
    // garbage collection.
    if (anonymous) {
        lua_pushcfunction(state, deleteStateFile);
        lua_setfield(state, -2, "__gc");
    }
    lua_setmetatable(state, -2);
    return 1;
}

// The state file of a savestate object, or a Lua error for anything else.
const char* savestatePath(lua_State* state) {
    bool valid = false;
    if (lua_getmetatable(state, 1)) {
        lua_getfield(state, -1, "__metatable");
        // The type is tested first because lua_tostring returns null for a value that is neither
        // string nor number, and strcmp must not get that.
        valid = lua_type(state, -1) == LUA_TSTRING &&
                std::strcmp(lua_tostring(state, -1), kSavestateMark) == 0;
        lua_pop(state, 1);
        if (valid) {
            lua_getfield(state, -1, "filename");
            const char* path = lua_tostring(state, -1);
            // The string is left on the stack, and the metatable refers to it too, so the pointer
            // stays valid while the caller uses it.
            if (path) return path;
        }
    }
    luaL_error(state, "object not a savestate object");
    // Not reached, as luaL_error does not return; it only satisfies the compiler.
    return nullptr;
}

int savestateSave(lua_State* state) {
    const char* path = savestatePath(state);
    spendLuaRunawayBudget(state);
    if (!activeMachine.saveStateFile || !activeMachine.saveStateFile(path))
        return luaL_error(state, "savestate failed");
    return 0;
}

int savestateLoad(lua_State* state) {
    const char* path = savestatePath(state);
    spendLuaRunawayBudget(state);
    if (!activeMachine.loadStateFile || !activeMachine.loadStateFile(path))
        return luaL_error(state, "loadstate failed");
    return 0;
}

// ---- movie ----------------------------------------------------------------------------

int movieIsActive(lua_State* state) {
    lua_pushboolean(state, isMovieActive());
    return 1;
}

int movieRecording(lua_State* state) {
    lua_pushboolean(state, isMovieRecording());
    return 1;
}

int moviePlaying(lua_State* state) {
    lua_pushboolean(state, isMoviePlaying());
    return 1;
}

int movieMode(lua_State* state) {
    // Recording is tested first, so "playback" stands for any active movie that is not being
    // recorded. Without a movie the mode is nil.
    if (isMovieRecording())
        lua_pushstring(state, "record");
    else if (isMovieActive())
        lua_pushstring(state, "playback");
    else
        lua_pushnil(state);
    return 1;
}

int movieLength(lua_State* state) {
    lua_pushinteger(state, isMovieActive() ? movieLengthFrames() : 0);
    return 1;
}

int movieRerecordCount(lua_State* state) {
    lua_pushinteger(state, isMovieActive() ? movieRerecordCountValue() : 0);
    return 1;
}

int movieSetRerecordCount(lua_State* state) {
    // Without an active movie the call does nothing and does not even check its argument.
    if (isMovieActive()) setMovieRerecordCountValue(u32(luaL_checkinteger(state, 1)));
    return 0;
}

int movieName(lua_State* state) {
    lua_pushstring(state, isMovieActive() ? movieFilePath() : "");
    return 1;
}

int movieAuthor(lua_State* state) {
    lua_pushstring(state, isMovieActive() ? movieAuthorText() : "");
    return 1;
}

int movieRerecordCounting(lua_State* state) {
    // lua_toboolean would read a missing argument as false, so an empty call is refused first.
    if (lua_gettop(state) == 0) return luaL_error(state, "no parameters specified");
    luaRerecordCountingOff = lua_toboolean(state, 1) ? 1 : 0;
    return 0;
}

int movieFrameCount(lua_State* state) {
    // Without a movie the script gets the emulator's own frame counter, so the function is usable
    // at any time.
    lua_pushinteger(state, isMovieActive() ? currentMovie.currentFrame : emulatedFrameCount);
    return 1;
}

int movieStop(lua_State* state) {
    if (!isMovieActive()) return luaL_error(state, "no movie");
    stopMovieFromScript();
    if (luaFrontEnd.postMessage)
        luaFrontEnd.postMessage("Movie stop", 3000);
    else
        std::puts("Movie stop");
    return 0;
}

// ---- input ----------------------------------------------------------------------------

struct KeyName {
    int code;
    const char* name;
};

// Holds only the codes that the ranges in keyName do not cover. The longest name, "rightbracket",
// takes 13 bytes with its terminator and fits the 16-byte buffer.
constexpr KeyName namedKeys[] = {
    {1, "leftclick"}, {2, "rightclick"},    {4, "middleclick"}, {8, "backspace"},
    {9, "tab"},       {13, "enter"},        {16, "shift"},      {17, "control"},
    {18, "alt"},      {19, "pause"},        {20, "capslock"},   {27, "escape"},
    {32, "space"},    {33, "pageup"},       {34, "pagedown"},   {35, "end"},
    {36, "home"},     {37, "left"},         {38, "up"},         {39, "right"},
    {40, "down"},     {45, "insert"},       {46, "delete"},     {106, "numpad*"},
    {107, "numpad+"}, {109, "numpad-"},     {110, "numpad."},   {111, "numpad/"},
    {144, "numlock"}, {145, "scrolllock"},  {186, "semicolon"}, {187, "plus"},
    {188, "comma"},   {189, "minus"},       {190, "period"},    {191, "slash"},
    {192, "tilde"},   {219, "leftbracket"}, {220, "backslash"}, {221, "rightbracket"},
    {222, "quote"},
};

// The name of a virtual-key code into buffer, or false for a code without one.
bool keyName(int code, char* buffer) {
    // Digits and capital letters have their ASCII value as key code, so the code itself is the
    // name. The buffer must hold 16 bytes, the limit passed to snprintf below.
    if (code >= '0' && code <= '9') {
        buffer[0] = char(code), buffer[1] = 0;
        return true;
    }
    if (code >= 'A' && code <= 'Z') {
        buffer[0] = char(code), buffer[1] = 0;
        return true;
    }
    // Codes 96 to 105 are the numeric pad digits: 97 gives "numpad1".
    if (code >= 96 && code <= 105) {
        std::snprintf(buffer, 16, "numpad%d", code - 96);
        return true;
    }
    // Codes 112 to 135 are F1 to F24: 112 - 111 is 1.
    if (code >= 112 && code <= 135) {
        std::snprintf(buffer, 16, "F%d", code - 111);
        return true;
    }
    for (const KeyName& k : namedKeys) {
        if (k.code == code) {
            std::snprintf(buffer, 16, "%s", k.name);
            return true;
        }
    }
    return false;
}

int inputGet(lua_State* state) {
    // Only keys that are down get a field, so a released key reads as nil, which a script's
    // condition takes as false.
    lua_newtable(state);
    char name[16];
    for (int code = 1; code <= 254; ++code) {
        if (!keyName(code, name) || !luaFrontEnd.keyDown || !luaFrontEnd.keyDown(code)) continue;
        lua_pushboolean(state, 1);
        lua_setfield(state, -2, name);
    }
    int cursorX = 0, cursorY = 0, clientWidth = 0, clientHeight = 0;
    if (luaFrontEnd.mouse) luaFrontEnd.mouse(&cursorX, &cursorY, &clientWidth, &clientHeight);
    const bool gb = machineKind != 0;
    // A width of 256 means that the 160x144 picture sits centred in a 256x224 border. The offsets
    // follow from that: (256 - 160) / 2 is 48 and (224 - 144) / 2 is 40.
    const bool border = gb && gbScreenWidth == 256;
    const int screenWidth = !gb ? 240 : border ? 256 : 160;
    const int screenHeight = !gb ? 160 : border ? 224 : 144;
    const int borderX = border ? 48 : 0, borderY = border ? 40 : 0;
    // A window with no client area has no position to scale: report 0.
    int x = 0, y = 0;
    if (clientWidth > 0 && clientHeight > 0) {
        // Scales from window to screen pixels: on a 240-pixel screen in a 480-pixel client area,
        // cursor 100 gives 50. With a border the origin is the picture's corner, so a cursor over
        // the left or top border gives negative values.
        x = int(float(screenWidth) / float(clientWidth) * float(cursorX)) - borderX;
        y = int(float(screenHeight) / float(clientHeight) * float(cursorY)) - borderY;
    }
    lua_pushinteger(state, x);
    lua_setfield(state, -2, "xmouse");
    lua_pushinteger(state, y);
    lua_setfield(state, -2, "ymouse");
    return 1;
}

// ---- sound ----------------------------------------------------------------------------

struct ToneRegisters {
    // Raw register bytes. soundGet joins freqLo with the low three bits of freqHi into an 11-bit
    // rate and takes the duty from the top two bits of its byte.
    u8 duty1, freqLo1, freqHi1, duty2, freqLo2, freqHi2, freqLo3, freqHi3, noise;
    // Points into live wave memory, not to a copy; null when there is no source.
    const u8* wave;
    int waveBytes;
};

ToneRegisters toneRegisters() {
    // Starts zeroed, so with neither register block present soundGet still works and reports an
    // empty waveform.
    ToneRegisters r{};
    if (machineKind == 0 && ioBuffer) {
        const u8* io = ioBuffer;
        r = {io[0x62], io[0x64], io[0x65], io[0x68], io[0x6C], io[0x6D],
             io[0x74], io[0x75], io[0x7C], nullptr,  0};
        const bool two = psg.ch3TwoBanks != 0;
        // With both banks in use the wave is all 32 bytes from the start. Otherwise the low bit of
        // ch3Bank picks one 16-byte half, so bank 1 starts at offset 16.
        r.wave = psg.ch3WaveRam + (two ? 0 : (psg.ch3Bank & 1) * 16);
        r.waveBytes = two ? 32 : 16;
    } else if (gbBusMemory) {
        const u8* m = gbBusMemory;
        r = {m[0xFF11], m[0xFF13], m[0xFF14], m[0xFF16],  m[0xFF18], m[0xFF19],
             m[0xFF1D], m[0xFF1E], m[0xFF22], m + 0xFF30, 16};
    }
    return r;
}

// Expects the target table on top of the stack and leaves it there.
void setNumber(lua_State* state, const char* field, double value) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, field);
}

// Builds one channel's table and leaves it on the stack, so that soundGet can add fields before
// attaching it to the result. factor is the channel's own level from 0 to 1, and the two bits
// select its right and left enables in psgRouting.
void pushChannel(lua_State* state, bool on, double factor, int rightBit, int leftBit,
                 double frequency, int regFrequency) {
    double left = (psg.psgRouting & leftBit) ? psg.psgVolumeHi / 7.0 * factor : 0;
    double right = (psg.psgRouting & rightBit) ? psg.psgVolumeLo / 7.0 * factor : 0;
    double volume = (left + right) / 2;
    // panpot is the right side's share: 0 is fully left, 1 fully right. A channel silent on both
    // sides gets the centre, which also avoids dividing zero by zero.
    double panpot = left + right > 0 ? right / (left + right) : 0.5;
    // A channel that is off reports no volume but keeps its frequency fields.
    if (!on || !psg.psgMasterOn) volume = 0, panpot = 0.5;
    lua_newtable(state);
    setNumber(state, "volume", volume);
    setNumber(state, "panpot", panpot);
    setNumber(state, "frequency", frequency);
    // A440 is key 69 and each octave adds 12, so 880 Hz gives 81. The frequencies soundGet passes
    // are above zero, so the logarithm is defined.
    setNumber(state, "midikey", 69 + 12 * std::log2(frequency / 440.0));
    // The nested table is now on top and receives the raw value; the last setfield pops it into
    // the channel's table.
    lua_newtable(state);
    setNumber(state, "frequency", regFrequency);
    lua_setfield(state, -2, "regs");
}

int soundGet(lua_State* state) {
    const ToneRegisters r = toneRegisters();
    lua_newtable(state);
    // The rate is at most 2047, so 2048 - x1 is at least 1 and the division cannot fail. A rate of
    // 1792 gives 131072 / 256 = 512 Hz.
    const int x1 = (r.freqHi1 & 7) << 8 | r.freqLo1;
    pushChannel(state, psg.ch1On, psg.ch1Volume / 15.0, 0x01, 0x10, 131072.0 / (2048 - x1), x1);
    setNumber(state, "duty", r.duty1 >> 6);
    lua_setfield(state, -2, "square1");
    const int x2 = (r.freqHi2 & 7) << 8 | r.freqLo2;
    pushChannel(state, psg.ch2On, psg.ch2Volume / 15.0, 0x02, 0x20, 131072.0 / (2048 - x2), x2);
    setNumber(state, "duty", r.duty2 >> 6);
    lua_setfield(state, -2, "square2");
    const int x3 = (r.freqHi3 & 7) << 8 | r.freqLo3;
    // Indexed by the two-bit volume code: mute, full, half, quarter. The forced 75% level applies
    // only when machineKind is 0.
    static const double levels[4] = {0, 1, 0.5, 0.25};
    const double factor3 =
        (machineKind == 0 && psg.ch3Force) ? 0.75 : levels[psg.ch3VolumeCode & 3];
    // Each byte holds two 4-bit samples, so 32 bytes make 64 samples. A longer wave lowers the
    // pitch: rate 1792 gives 256 Hz with 32 samples and 128 Hz with 64.
    const int samples = r.waveBytes == 32 ? 64 : 32;
    pushChannel(state, psg.ch3On, factor3, 0x04, 0x40, 2097152.0 / ((2048 - x3) * samples), x3);
    if (r.wave)
        lua_pushlstring(state, reinterpret_cast<const char*>(r.wave), size_t(r.waveBytes));
    else
        lua_pushstring(state, "");
    lua_setfield(state, -2, "waveform");
    lua_setfield(state, -2, "wavememory");
    static const int divisors[8] = {1, 2, 4, 6, 8, 10, 12, 14};
    // The low three bits choose the divisor and the high four the shift. A value of 0x21 gives 2
    // << 3 = 16, hence 65536 Hz. This channel's "regs" table reports the combined divisor d, not a
    // register field.
    const int d = divisors[r.noise & 7] << ((r.noise >> 4) + 1);
    pushChannel(state, psg.ch4On, psg.ch4Volume / 15.0, 0x08, 0x80, 1048576.0 / d, d);
    lua_pushboolean(state, (r.noise >> 3) & 1);
    lua_setfield(state, -2, "short");
    lua_setfield(state, -2, "noise");
    return 1;
}

// ---- avi ------------------------------------------------------------------------------

int aviFrameCount(lua_State* state) {
    // A missing callback counts as -1, and negative counts reach the script as 0.
    const int frames = luaFrontEnd.aviFrameCount ? luaFrontEnd.aviFrameCount() : -1;
    lua_pushinteger(state, frames < 0 ? 0 : frames);
    return 1;
}

int aviPause(lua_State*) {
    if (luaFrontEnd.aviSetPaused) luaFrontEnd.aviSetPaused(true);
    return 0;
}

int aviResume(lua_State*) {
    if (luaFrontEnd.aviSetPaused) luaFrontEnd.aviSetPaused(false);
    return 0;
}

// ---- globals --------------------------------------------------------------------------

int addressOf(lua_State* state) {
    // Uses the last argument. Values without an address, such as numbers, give 0. The low 32 bits
    // go out signed, so 0xFFFFFFF0 reads as -16.
    lua_pushinteger(state,
                    lua_Integer(s32(u32(reinterpret_cast<uintptr_t>(lua_topointer(state, -1))))));
    return 1;
}

// Makes a shallow copy: nested tables are shared with the original, and nil is passed through as
// nil.
int copyTable(lua_State* state) {
    if (lua_isnil(state, 1)) {
        lua_pushnil(state);
        return 1;
    }
    luaL_checktype(state, 1, LUA_TTABLE);
    // The length only reserves room for the array part; the loop copies the other keys as well.
    lua_createtable(state, int(lua_objlen(state, 1)), 0);
    const int copy = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, 1) != 0) {
        // Turns key, value into key, key, value. lua_rawset uses up the upper pair, and the key
        // left behind drives the next lua_next.
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, copy);
    }
    // The copy shares the original's metatable. It is set after the loop, and either way the copy
    // ends on top of the stack as the result.
    if (lua_getmetatable(state, 1)) lua_setmetatable(state, copy);
    return 1;
}

// Passes all of the caller's arguments to a function of the global "bit" table. Their number is
// taken before anything is pushed, and the function is then moved below them, as lua_call
// requires. An error in the call goes on to the script.
int callBit(lua_State* state, const char* name) {
    const int count = lua_gettop(state);
    lua_getglobal(state, "bit");
    lua_getfield(state, -1, name);
    lua_remove(state, -2);
    lua_insert(state, 1);
    lua_call(state, count, 1);
    return 1;
}

int shift(lua_State* state) {
    const lua_Number n = luaL_checknumber(state, 2);
    // A positive count shifts right and a negative one left: SHIFT(16, 4) is 1 and SHIFT(1, -4) is
    // 16. The negated count replaces the argument in place, since callBit forwards the stack as it
    // is.
    if (n < 0) {
        lua_pushnumber(state, -n);
        lua_replace(state, 2);
        return callBit(state, "lshift");
    }
    return callBit(state, "rshift");
}

int bitMask(lua_State* state) {
    u32 mask = 0;
    for (int i = 1; i <= lua_gettop(state); ++i) {
        const lua_Integer k = luaL_checkinteger(state, i);
        // Numbers outside 0 to 31 are ignored, as shifting a 32-bit value by them would be
        // undefined. BIT(0, 4) gives 17, and BIT(31) comes out negative because the mask is pushed
        // signed.
        if (k >= 0 && k <= 31) mask |= 1u << k;
    }
    lua_pushinteger(state, s32(mask));
    return 1;
}

// ---- math.random ----------------------------------------------------------------------

int mathRandom(lua_State* state) {
    // Lies in the range from 0 up to but not including 1. The word is drawn before the arguments
    // are checked, so a call that then fails still advances the sequence.
    const double r = nextSfmtWord() * (1.0 / 4294967296.0);
    switch (lua_gettop(state)) {
    case 0: lua_pushnumber(state, r); return 1;
    case 1: {
        const lua_Integer m = luaL_checkinteger(state, 1);
        luaL_argcheck(state, m >= 1, 1, "interval is empty");
        // As r stays below 1, the result runs from 1 to m: r = 0.5 with m = 6 gives 4.
        lua_pushnumber(state, std::floor(r * double(m)) + 1);
        return 1;
    }
    case 2: {
        const lua_Integer m = luaL_checkinteger(state, 1);
        const lua_Integer n = luaL_checkinteger(state, 2);
        luaL_argcheck(state, m <= n, 2, "interval is empty");
        // Both ends are included: m = -2 and n = 3 give a span of 6, and r = 0.5 then yields 3 - 2
        // = 1.
        const s32 span = s32(u32(n) - u32(m) + 1u);
        lua_pushnumber(state, std::floor(r * double(span)) + double(m));
        return 1;
    }
    default: return luaL_error(state, "wrong number of arguments");
    }
}

int mathRandomSeed(lua_State* state) {
    // The same seed repeats the same sequence. Only the low 32 bits count, so -1 seeds with
    // 0xFFFFFFFF.
    seedSfmt(u32(luaL_checkinteger(state, 1)));
    return 0;
}

// The null row ends the list for luaL_register; this holds for the tables below too.
const luaL_Reg savestateFunctions[] = {
    {"create", savestateCreate},
    {"save", savestateSave},
    {"load", savestateLoad},
    {nullptr, nullptr},
};

// Some functions have two names: "getauthor", "getname" and "close" do the same as "author",
// "name" and "stop".
const luaL_Reg movieFunctions[] = {
    {"active", movieIsActive},
    {"recording", movieRecording},
    {"playing", moviePlaying},
    {"mode", movieMode},
    {"length", movieLength},
    {"author", movieAuthor},
    {"getauthor", movieAuthor},
    {"name", movieName},
    {"getname", movieName},
    {"rerecordcount", movieRerecordCount},
    {"setrerecordcount", movieSetRerecordCount},
    {"rerecordcounting", movieRerecordCounting},
    {"framecount", movieFrameCount},
    {"stop", movieStop},
    {"close", movieStop},
    {nullptr, nullptr},
};

const luaL_Reg inputFunctions[] = {{"get", inputGet}, {"read", inputGet}, {nullptr, nullptr}};
const luaL_Reg soundFunctions[] = {{"get", soundGet}, {nullptr, nullptr}};
const luaL_Reg aviFunctions[] = {
    {"framecount", aviFrameCount},
    {"pause", aviPause},
    {"resume", aviResume},
    {nullptr, nullptr},
};

} // namespace

void openLuaServiceTables(lua_State* state) {
    luaL_register(state, "savestate", savestateFunctions);
    luaL_register(state, "movie", movieFunctions);
    luaL_register(state, "input", inputFunctions);
    luaL_register(state, "sound", soundFunctions);
    luaL_register(state, "avi", aviFunctions);
    // luaL_register leaves each table on the stack. This clears the whole stack, so a caller must
    // not keep values there across the call; the two functions below do the same.
    lua_settop(state, 0);
}

void openLuaGlobals(lua_State* state) {
    lua_register(state, "print", luaPrint);
    lua_register(state, "addressof", addressOf);
    lua_register(state, "copytable", copyTable);
    // The "bit" library must be open by now, or indexing the nil global raises an error. AND, OR
    // and XOR keep the functions found here, while SHIFT looks its function up at each call.
    lua_getglobal(state, "bit");
    lua_getfield(state, -1, "band");
    lua_setglobal(state, "AND");
    lua_getfield(state, -1, "bor");
    lua_setglobal(state, "OR");
    lua_getfield(state, -1, "bxor");
    lua_setglobal(state, "XOR");
    lua_settop(state, 0);
    lua_register(state, "SHIFT", shift);
    lua_register(state, "BIT", bitMask);
}

void openLuaRandom(lua_State* state) {
    // Needs the standard math table to exist already; opening that library afterwards would bring
    // its own random functions back.
    lua_getglobal(state, "math");
    lua_pushcfunction(state, mathRandom);
    lua_setfield(state, -2, "random");
    lua_pushcfunction(state, mathRandomSeed);
    lua_setfield(state, -2, "randomseed");
    lua_settop(state, 0);
}
