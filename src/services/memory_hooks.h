#pragma once
// The memory traffic the machines report for scripts, and the pre-filter that keeps the
// cost of an unhooked access to a test or two.

#include "gba/types.h"

enum MemoryHookKind {
    MEMHOOK_WRITE = 0,
    MEMHOOK_READ = 1,
    MEMHOOK_EXEC = 2,
    MEMHOOK_WRITE_SUB = 3,
    MEMHOOK_READ_SUB = 4,
    MEMHOOK_EXEC_SUB = 5,
};
constexpr int kMemoryHookKinds = 6;

// The registry key of each kind's registration table, in kind order.
extern const char* const memoryHookKindNames[kMemoryHookKinds];

// The half-open range [start, end); end can reach 2^32.
struct HookIsland {
    u32 start;
    u64 end;
};

struct HookIslandArray {
    HookIsland* items; // malloc'd, ascending, not overlapping
    u32 count;
    u32 capacity;
};

// span: one island over every hooked address; near: addresses gathered with gaps of up to
// 4096 bytes; exact: runs of consecutive hooked addresses.
struct HookRegionSet {
    HookIslandArray span;
    HookIslandArray near;
    HookIslandArray exact;
};

extern HookRegionSet memoryHookRegions[kMemoryHookKinds];

// Non-zero while any kind has a hooked address; the inline test below is the only cost a
// memory access pays when nothing is hooked.
extern u8 memoryHooksActive;

// Sorts the addresses (in place) and rebuilds the three tiers of the set.
void buildHookRegionTiers(HookRegionSet& set, u32* addresses, u32 count);
// Empties every kind's set and releases its arrays.
void clearMemoryHookRegions();
bool overlapsHookIslands(const HookIslandArray& islands, u32 address, u32 size);

// The tiered test of one access against the kind's set; true when it touches a hooked
// address.
bool memoryHookCovers(u32 address, u32 size, MemoryHookKind kind);

// The tiered test, then the script's hook (defined by the script host).
void dispatchMemoryHook(u32 address, int size, MemoryHookKind kind);

// Machines call this after each bus access (for a load, before the value reaches its
// register) and once per processor run for the instruction fetch.
inline void checkMemoryHook(u32 address, int size, MemoryHookKind kind) {
    if (memoryHooksActive) [[unlikely]]
        dispatchMemoryHook(address, size, kind);
}
