#pragma once

// The operation table of an emulated machine, and the active one.

#include "gba/types.h"

// An open state or battery stream (a gzip file, a gzip descriptor or a memory image),
// opened and used only through the functions of gba/state_stream.h.
struct OpenStateStream;
using StateStream = OpenStateStream*;

// The operation table of one emulated machine. The front end, the movie engine, the
// script savestates and the machines' own reset request all go through activeMachine.
struct MachineOps {
    int (*runFrame)(int tickBudget);
    void (*reset)();
    void (*shutDown)();
    bool (*loadBatteryFile)(const char* path);
    bool (*saveBatteryFile)(const char* path);
    bool (*loadBatteryFromStream)(StateStream stream);
    bool (*saveBatteryToStream)(StateStream stream);
    bool (*loadStateFile)(const char* path);
    bool (*saveStateFile)(const char* path);
    bool (*loadStateFromStream)(StateStream stream);
    bool (*saveStateToStream)(StateStream stream);
    bool (*loadStateFromMemory)(u8* buffer, int size);
    bool (*saveStateToMemory)(u8* buffer, int size);
    bool (*savePngScreenshot)(const char* path);
    bool (*saveBmpScreenshot)(const char* path);
    void (*syncCpsr)(); // null for a machine without an ARM processor
    u8 hasDebugger;
    int ticksPerCall;
};

// The loaded machine's table, copied at ROM open. Zeroed (all null) while no ROM runs.
extern MachineOps activeMachine;
