// Hooked-address pre-filter: three tiers of islands per hook kind, rebuilt at every
// registration, so that only accesses that really touch a hooked address reach the script.
#include "services/memory_hooks.h"

#include <algorithm>
#include <cstdlib>

const char* const memoryHookKindNames[kMemoryHookKinds] = {
    "MEMHOOK_WRITE",     "MEMHOOK_READ",     "MEMHOOK_EXEC",
    "MEMHOOK_WRITE_SUB", "MEMHOOK_READ_SUB", "MEMHOOK_EXEC_SUB",
};

HookRegionSet memoryHookRegions[kMemoryHookKinds]; // not saved: mirrors the script's hooks
u8 memoryHooksActive = 0;                          // not saved: set while a script holds hooks

namespace {

void releaseIslands(HookIslandArray& islands) {
    std::free(islands.items);
    islands = HookIslandArray{};
}

bool appendIsland(HookIslandArray& islands, HookIsland island) {
    if (islands.count == islands.capacity) {
        const u32 capacity = islands.capacity ? islands.capacity * 2 : 8;
        void* grown = std::realloc(islands.items, capacity * sizeof(HookIsland));
        if (!grown) return false;
        islands.items = static_cast<HookIsland*>(grown);
        islands.capacity = capacity;
    }
    islands.items[islands.count++] = island;
    return true;
}

// One pass over sorted addresses: a new island opens when an address lies more than gap
// bytes past the current island's end.
void buildIslands(HookIslandArray& islands, const u32* addresses, u32 count, u64 gap) {
    islands.count = 0;
    for (u32 i = 0; i < count; ++i) {
        const u64 a = addresses[i];
        if (islands.count == 0 || a > islands.items[islands.count - 1].end + gap) {
            if (!appendIsland(islands, HookIsland{u32(a), a + 1})) return;
        } else {
            islands.items[islands.count - 1].end = a + 1;
        }
    }
}

void updateActiveFlag() {
    memoryHooksActive = 0;
    for (const HookRegionSet& set : memoryHookRegions)
        if (set.span.count) memoryHooksActive = 1;
}

} // namespace

void buildHookRegionTiers(HookRegionSet& set, u32* addresses, u32 count) {
    std::sort(addresses, addresses + count);
    buildIslands(set.span, addresses, count, ~u64(0) >> 1);
    buildIslands(set.near, addresses, count, 4096);
    buildIslands(set.exact, addresses, count, 0);
    updateActiveFlag();
}

void clearMemoryHookRegions() {
    for (HookRegionSet& set : memoryHookRegions) {
        releaseIslands(set.span);
        releaseIslands(set.near);
        releaseIslands(set.exact);
    }
    memoryHooksActive = 0;
}

bool overlapsHookIslands(const HookIslandArray& islands, u32 address, u32 size) {
    const u64 end = u64(address) + size;
    for (u32 i = islands.count; i-- > 0;) {
        const HookIsland& island = islands.items[i];
        if (address < island.end && island.start < end) return true;
    }
    return false;
}

bool memoryHookCovers(u32 address, u32 size, MemoryHookKind kind) {
    const HookRegionSet& set = memoryHookRegions[kind];
    if (set.span.count == 0) return false;
    const HookIsland& span = set.span.items[0];
    const u64 end = u64(address) + size;
    if (address >= span.end || end <= span.start) return false;
    if (!overlapsHookIslands(set.near, address, size)) return false;
    return overlapsHookIslands(set.exact, address, size);
}
