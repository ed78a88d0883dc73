#pragma once

#include "gba/types.h"

enum MemoryHookKind {
    MEMHOOK_WRITE = 0,
    MEMHOOK_READ = 1,
    MEMHOOK_EXEC = 2,
    MEMHOOK_WRITE_SUB = 3,
    MEMHOOK_READ_SUB = 4,
    MEMHOOK_EXEC_SUB = 5,
};

// Non-zero while a running script has registered at least one memory hook; the inline
// test below is the only cost a memory access pays when nothing is hooked.
extern u8 memoryHooksActive;

// Calls the script's hook for an access of [address, address + size) when one covers it.
void dispatchMemoryHook(u32 address, int size, MemoryHookKind kind);

// Machines call this after each bus access (for a load, before the value reaches its
// register) and once per processor run for the instruction fetch.
inline void checkMemoryHook(u32 address, int size, MemoryHookKind kind) {
    if (memoryHooksActive) [[unlikely]]
        dispatchMemoryHook(address, size, kind);
}
