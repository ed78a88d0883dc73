#pragma once

// The Thumb handler families, each a template on its slot (opcode bits 15-6) with the
// slot's fixed fields resolved by `if constexpr`. Included only by thumb_handler_table.cpp,
// which instantiates one handler per slot.

#include "gba/cpu/handler_tables.h"
#include "gba/cpu/thumb_alu.h"
#include "gba/cpu/thumb_branch.h"
#include "gba/cpu/thumb_memory.h"
