// The ARM7TDMI's register file, split flags and pipeline.

#include "gba/cpu/cpu_state.h"

// Saved in states (after packCpsr) with the split bytes below.
u32 armRegisterFile[kArmRegisterCount] = {};
u8 armFlagN = 0;
u8 armFlagZ = 0;
u8 armFlagC = 0;
u8 armFlagV = 0;
u8 inArmState = 1;
u8 armIrqAllowed = 0;
int cpuMode = 0x1F;
u32 armPipeline[2] = {}; // not saved: refetched from armPipelinePc on load
u32 armPipelinePc = 0;
u8 cpuSliceExit = 0;        // not saved: per-slice scratch
u8 bitCountTable[256] = {}; // not saved: built by gbaInit
