/*
 * Constant initialisers give these globals their values before any dynamic initialisation runs, so
 * start-up code can already read them.
 */
#include "services/shell_settings.h"

int frameSkip = 0;
int gbFrameSkip = 0;
u8 synchronize = 1;
u8 enhancedDetection = 1;
u8 gbV20GBFrameTimingHack = 0;
int borderOn = 0;
int textColor = 0;
int textMethod = 1;
u8 outlinedText = 1;
u8 transparentText = 0;
u8 showFrameCounter = 0;
u8 showLagCounter = 0;
u8 showExtraCounter = 0;
u8 showInputDisplay = 0;
