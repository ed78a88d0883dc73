// showErrorBox, the machines' and services' error report, over the shell's error box.
#include "app/error_box.h"
#include "services/shell_services.h"

void showErrorBox(int stringId, const char* defaultFormat, ...) {
    va_list args;
    va_start(args, defaultFormat);
    showErrorBoxV(stringId, defaultFormat, args);
    va_end(args);
}
