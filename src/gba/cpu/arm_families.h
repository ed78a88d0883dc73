#pragma once

// The ARM handler families, each a template on its slot (opcode bits 27-20 and 7-4) and
// each in a header of its own. Included only by arm_handler_table.cpp, which instantiates
// one handler per slot.

#include "gba/cpu/arm_block_transfer.h"
#include "gba/cpu/arm_control.h"
#include "gba/cpu/arm_data_processing.h"
#include "gba/cpu/arm_multiply.h"
#include "gba/cpu/arm_single_transfer.h"
#include "gba/cpu/handler_tables.h"
