#include "gba/state_stream.h"

void writeVariableList(StateStream, const StateVariable*) {}
void readVariableList(StateStream, const StateVariable*) {}
void skipVariableList(StateStream, const StateVariable*) {}
int streamWrite(StateStream, const void*, int) {
    return -1;
}
int streamRead(StateStream, void*, int) {
    return -1;
}
int streamClose(StateStream) {
    return -1;
}
int streamTell(StateStream) {
    return -1;
}
void streamSkip(StateStream, int) {}
void writeStreamInt(StateStream, s32) {}
s32 readStreamInt(StateStream) {
    return 0;
}
