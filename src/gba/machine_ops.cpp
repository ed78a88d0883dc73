// The active machine's operation table.

#include "gba/machine_ops.h"

MachineOps activeMachine = {};
