#pragma once

#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"

// The I/O state the fast-path comparisons of I/O transfers start each run from: IME on, an
// interrupt pending that IE masks (a store of 0x4317 to IE takes it), WAITCNT, the display and
// the timers at rest, and r0 holding that word and r1 the address.
inline void startIoRun(u32 address) {
    for (const u32 reset : {0x04000000u, 0x04000004u, 0x04000102u, 0x04000106u, 0x0400010Eu,
                            0x04000132u, 0x04000204u})
        gbaWriteHalf(reset, 0);
    gbaWriteHalf(0x04000208, 1);
    gbaWriteHalf(0x04000200, 0x0001);
    IF = 0x0004;
    writeLe16(ioBuffer + 0x202, IF);
    elapsedTicks = 0;
    nextEventTicks = 1000;
    armRegisterFile[0] = 0x40C34317;
    armRegisterFile[1] = address;
}
