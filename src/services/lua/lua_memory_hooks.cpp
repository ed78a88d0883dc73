// The script side of memory hooks: the registration tables in the Lua registry, the
// memory.register* functions and the call into the script when an access is hooked.
#include <vector>

#include "services/lua/lua_api.h"
#include "services/lua/lua_host.h"
#include "services/memory_hooks.h"

namespace {

// Registrations cover at most this many addresses, so one call cannot stall the program
// filling a table.
constexpr s64 kMaxHookRange = 16 * 1024 * 1024;

// Collects the addresses whose entry in this kind's registry table is a function and rebuilds the
// kind's region tiers from them. luaHookedAddressCount is shared by all the kinds, so at zero no
// table can hold a function and the scan is skipped; the tiers are then built from an empty list.
void rebuildMemoryHookRegions(lua_State* state, int kind) {
    std::vector<u32> addresses;
    if (luaHookedAddressCount != 0 && state) {
        lua_getfield(state, LUA_REGISTRYINDEX, memoryHookKindNames[kind]);
        const int table = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, table) != 0) {
            if (lua_isfunction(state, -1) && lua_type(state, -2) == LUA_TNUMBER)
                addresses.push_back(u32(lua_tointeger(state, -2)));
            // Pops the value and leaves the key, which the next lua_next needs to find its place.
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    buildHookRegionTiers(memoryHookRegions[kind], addresses.data(), u32(addresses.size()));
}

bool isSubMarker(const char* text) {
    // Setting bit 0x20 folds upper case to lower: 'S' is 0x53 and becomes 0x73. The && chain stops
    // at the terminator of a short string, so "su" fails on its third character and nothing beyond
    // it is read.
    return (text[0] | 0x20) == 's' && (text[1] | 0x20) == 'u' && (text[2] | 0x20) == 'b' &&
           text[3] == 0;
}

// Takes the "sub" marker out of the arguments; returns whether it chose the sub kind.
bool takeSubMarker(lua_State* state) {
    // The marker may follow the address or the size. Testing lua_type, not lua_isstring, keeps a
    // numeric size from passing as a string. The first string found is removed whatever it says,
    // which moves the function down to the index registerMemoryHook expects.
    for (int index : {2, 3}) {
        if (lua_type(state, index) == LUA_TSTRING) {
            const bool sub = isSubMarker(lua_tostring(state, index));
            lua_remove(state, index);
            return sub;
        }
    }
    return false;
}

// Sets the function for a range of addresses, or clears the range when the function argument is
// nil. A missing function argument raises an error, so a removal has to be explicit.
int registerMemoryHook(lua_State* state, int kind) {
    const u32 address = u32(luaL_checkinteger(state, 1));
    s64 size = 1;
    int functionIndex = 2;
    if (lua_isnumber(state, 2)) {
        size = s64(luaL_checknumber(state, 2));
        functionIndex = 3;
    }
    if (!lua_isnil(state, functionIndex)) luaL_checktype(state, functionIndex, LUA_TFUNCTION);
    if (lua_isnone(state, functionIndex)) luaL_checktype(state, functionIndex, LUA_TFUNCTION);
    if (size > kMaxHookRange || size < -kMaxHookRange)
        return luaL_error(state, "hook range of %f addresses is too large", double(size));
    u32 start = address;
    s64 count = size;
    if (size < 0) {
        // A negative size covers the addresses below the given one: address 0x100 with size -4
        // gives start 0xFC and count 4, so 0x100 itself is left out.
        start = u32(u64(address) + u64(size));
        count = -size;
    }
    // Drops surplus arguments, so the registry table lands right above the function.
    lua_settop(state, functionIndex);
    const bool hasFunction = lua_isfunction(state, functionIndex);
    lua_getfield(state, LUA_REGISTRYINDEX, memoryHookKindNames[kind]);
    const int table = lua_gettop(state);
    s64 previous = 0;
    if (!hasFunction && count > s64(luaHookedAddressCount)) {
        // Removing a range wider than all hooked addresses together: look only at what the
        // table holds, not at each address of the range (a hook may do this on every write).
        std::vector<lua_Integer> keys;
        lua_pushnil(state);
        while (lua_next(state, table) != 0) {
            if (lua_type(state, -2) == LUA_TNUMBER) {
                const lua_Integer key = lua_tointeger(state, -2);
                // The unsigned difference also handles a range that wraps past the top. With start
                // 0xFFFFFFFE and count 4, key 1 gives 3 and is inside, while key 2 gives 4 and is
                // outside.
                if (u64(u32(key) - start) < u64(count)) {
                    keys.push_back(key);
                    if (lua_isfunction(state, -1)) ++previous;
                }
            }
            lua_pop(state, 1);
        }
        for (const lua_Integer key : keys) {
            lua_pushinteger(state, key);
            lua_pushnil(state);
            lua_rawset(state, table);
        }
        // The range is done, so the loop over single addresses has nothing left to do.
        count = 0;
    }
    for (s64 i = 0; i < count; ++i) {
        // Keys are the address as a signed 32-bit value, so 0x80000000 is stored as -2147483648.
        // callMemoryHook builds its keys the same way; a different conversion here would make its
        // lookups miss.
        const lua_Integer key = lua_Integer(s32(u32(start + u32(i))));
        lua_pushinteger(state, key);
        lua_rawget(state, table);
        if (lua_isfunction(state, -1)) ++previous;
        lua_pop(state, 1);
        lua_pushinteger(state, key);
        // On removal this pushes nil, which deletes the entry.
        lua_pushvalue(state, functionIndex);
        lua_rawset(state, table);
    }
    lua_pop(state, 1);
    // Replaced hooks must not count twice: setting 4 addresses of which 1 was hooked adds 3, and
    // clearing the same 4 subtracts 1. The total has to be current before the rebuild, which skips
    // its scan at zero.
    luaHookedAddressCount += s32((hasFunction ? count : 0) - previous);
    rebuildMemoryHookRegions(state, kind);
    return 0;
}

// Runs one function for an access: the first found from the lowest address up. It receives the
// start and size of the whole access, not the address that matched. The Lua stack is back at its
// entry height on return.
void callMemoryHook(u32 address, u32 size, MemoryHookKind kind) {
    lua_State* state = luaState;
    if (!state || luaStopPending) return;
    LuaCallScope scope;
    const int base = lua_gettop(state);
    lua_getfield(state, LUA_REGISTRYINDEX, memoryHookKindNames[kind]);
    bool found = false;
    for (u32 i = 0; i < size; ++i) {
        lua_pushinteger(state, lua_Integer(s32(address + i)));
        lua_rawget(state, -2);
        if (lua_isfunction(state, -1)) {
            found = true;
            break;
        }
        lua_pop(state, 1);
    }
    if (!found) {
        lua_settop(state, base);
        return;
    }
    // The flag is put back after the call, so a hook that fires while a script is already running
    // leaves the outer value intact.
    const u8 wasResumable = luaScriptResumable;
    luaScriptResumable = 1;
    lua_pushinteger(state, lua_Integer(address));
    lua_pushinteger(state, lua_Integer(size));
    const int result = lua_pcall(state, 2, 0, 0);
    luaScriptResumable = wasResumable ? 1 : 0;
    if (result != 0) {
        reportLuaErrorAndStop();
        // Reporting the error may have closed the state, so luaState is read again before the
        // stack is touched.
        if (luaState) lua_settop(state, base);
        return;
    }
    lua_settop(state, base);
}

} // namespace

void dispatchMemoryHook(u32 address, int size, MemoryHookKind kind) {
    // Both tests are made before any Lua call, so an access outside the hooked regions costs no
    // table lookup.
    if (!memoryHookCovers(address, u32(size), kind) || luaHookedAddressCount == 0) return;
    callMemoryHook(address, u32(size), kind);
}

int luaRegisterWrite(lua_State* state) {
    // The marker is taken out before registerMemoryHook starts, because that function reads its
    // arguments by position.
    return registerMemoryHook(state, takeSubMarker(state) ? MEMHOOK_WRITE_SUB : MEMHOOK_WRITE);
}

int luaRegisterRead(lua_State* state) {
    return registerMemoryHook(state, takeSubMarker(state) ? MEMHOOK_READ_SUB : MEMHOOK_READ);
}

int luaRegisterExec(lua_State* state) {
    return registerMemoryHook(state, takeSubMarker(state) ? MEMHOOK_EXEC_SUB : MEMHOOK_EXEC);
}
