#pragma once

#include "gba/types.h"

// The Game Boy Printer's page: 2-bit tile data for 160 x 144 pixels, filled by the
// printer on the serial port and shown by the front end's printer window.
constexpr int kPrinterPageBytes = 5760;
extern u8 gbPrinterPage[kPrinterPageBytes];

// The front end's printer window: shows gbPrinterPage modally and returns when closed.
using PrinterPageViewer = void (*)();
extern PrinterPageViewer printerPageViewer;

// Shows the page through the installed viewer; without one (headless) nothing happens.
void showPrinterPage();
