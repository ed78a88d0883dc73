#include "gb/gb_save_state.h"

// The state and battery formats come with their own unit; until then every operation
// reports failure, so callers never take a missing file for a saved one.
bool gbLoadBatteryFile(const char*) {
    return false;
}
bool gbSaveBatteryFile(const char*) {
    return false;
}
bool gbLoadBatteryFromStream(StateStream) {
    return false;
}
bool gbSaveBatteryToStream(StateStream) {
    return false;
}
bool gbLoadStateFile(const char*) {
    return false;
}
bool gbSaveStateFile(const char*) {
    return false;
}
bool gbReadState(StateStream) {
    return false;
}
bool gbWriteState(StateStream) {
    return false;
}
bool gbLoadStateFromMemory(u8*, int) {
    return false;
}
bool gbSaveStateToMemory(u8*, int) {
    return false;
}
