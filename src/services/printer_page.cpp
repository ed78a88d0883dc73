#include "services/printer_page.h"

u8 gbPrinterPage[kPrinterPageBytes] = {};      // not saved: a printed page is shown, not kept
PrinterPageViewer printerPageViewer = nullptr; // not saved: installed by the front end

void showPrinterPage() {
    if (printerPageViewer) printerPageViewer();
}
