#include "gba/screenshot.h"

bool writePngScreenshot(const char*, int, int) {
    return false;
}
bool writeBmpScreenshot(const char*, int, int) {
    return false;
}
