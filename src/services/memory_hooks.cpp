#include "services/memory_hooks.h"

u8 memoryHooksActive = 0; // not saved: set while a script holds hooks

void dispatchMemoryHook(u32, int, MemoryHookKind) {
    // No script host yet: nothing can register a hook, so there is nothing to call.
}
