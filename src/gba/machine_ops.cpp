// The active machine's operation table, and the reset request that both frame starts honour.

#include "gba/machine_ops.h"

#include "services/system.h"

MachineOps activeMachine = {};

void resetOnControllerRequest() {
    bool requested = false;
    for (u32 word : currentControllerWords)
        if (word & kResetRequestBit) requested = true;
    if (requested && activeMachine.reset) {
        activeMachine.reset();
        movieResetThisFrame = 1;
    } else {
        movieResetThisFrame = 0;
    }
}
