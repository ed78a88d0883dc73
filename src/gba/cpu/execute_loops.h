#pragma once

// Run instructions of one state until the next event, a state change, a halt or a BIOS
// delay. Return 1, or 0 when a breakpoint trap stopped the processor.
int armRunSlice();
int thumbRunSlice();
