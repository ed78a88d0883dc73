#pragma once

#include "gba/machine_ops.h"
#include "gba/types.h"

// One variable of a state table: its bytes are written back to back in table order.
// A table ends with the entry whose pointer is null.
struct StateVariable {
    void* pointer;
    s32 size;
};

void writeVariableList(StateStream stream, const StateVariable* table);
void readVariableList(StateStream stream, const StateVariable* table);
void skipVariableList(StateStream stream, const StateVariable* table);

int streamWrite(StateStream stream, const void* data, int count);
int streamRead(StateStream stream, void* data, int count);
int streamClose(StateStream stream);
int streamTell(StateStream stream);
void streamSkip(StateStream stream, int count);
void writeStreamInt(StateStream stream, s32 value);
s32 readStreamInt(StateStream stream);
