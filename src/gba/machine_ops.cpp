#include "gba/machine_ops.h"

MachineOps activeMachine = {};
