/*
 * Hands a pixel format number to the filters' mask setup and returns its result.
 */
#include "app/drivers/DriverPorts.h"
#include "filters/filter_framework.h"

bool setUpDriverFilterMasks(int format) {
    return setUpFilterMasks(format);
}
