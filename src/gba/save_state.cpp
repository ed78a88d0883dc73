#include "gba/save_state.h"

bool gbaLoadBatteryFile(const char*) {
    return false;
}
bool gbaSaveBatteryFile(const char*) {
    return false;
}
bool gbaLoadBatteryFromStream(StateStream) {
    return false;
}
bool gbaSaveBatteryToStream(StateStream) {
    return false;
}
bool gbaLoadStateFile(const char*) {
    return false;
}
bool gbaSaveStateFile(const char*) {
    return false;
}
bool gbaReadState(StateStream) {
    return false;
}
bool gbaWriteState(StateStream) {
    return false;
}
bool gbaLoadStateFromMemory(u8*, int) {
    return false;
}
bool gbaSaveStateToMemory(u8*, int) {
    return false;
}
