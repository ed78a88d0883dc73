#include "debug/log_categories.h"

s32 verboseLogMask = 0; // not saved: a setting
