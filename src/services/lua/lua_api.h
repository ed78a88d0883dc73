#pragma once
// The Lua 5.1 C interface and Lua BitOp, for the script host's units.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

int luaopen_bit(lua_State* state);
}
