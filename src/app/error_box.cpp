/*
 * Formats messages of any length and routes them to an observer, the window or standard error.
 * showErrorBoxV counts the request, builds the text and stops at the first of these that takes it.
 */
#include "app/error_box.h"

#include <cstdio>

#include "app/language.h"
#include "app/shell_ports.h"

std::string formatText(const char* format, va_list args) {
    if (!format) return "";
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up its argument list; the copy keeps args intact
    // for the second pass.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return "";
    // The extra byte holds the terminator: for "abc" the buffer has 4 bytes and is then cut back
    // to 3.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    return out;
}

std::string formatTextF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatText(format, args);
    va_end(args);
    return out;
}

std::string formatErrorBoxText(int stringId, const char* defaultFormat, va_list args) {
    if (stringId == 0) return formatText(defaultFormat, args);
    const std::string format = loadFormatString(stringId, defaultFormat);
    return formatText(format.c_str(), args);
}

int errorBoxesShown = 0; // not saved: a count for callers within one operation

void showErrorBoxV(int stringId, const char* defaultFormat, va_list args) {
    // Counted before the observer can return early, so boxes it handles are included.
    ++errorBoxesShown;
    const std::string text = formatErrorBoxText(stringId, defaultFormat, args);
    if (shellPorts.observer && shellPorts.observer->errorBox(stringId, text)) return;
    // The window's box gets the screen and the sound ready itself, as every modal window does.
    if (shellPorts.window) {
        shellPorts.window->messageBox(text, loadResourceString(68), MessageBoxIcon::Error);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void showInformationBox(const std::string& text, const std::string& caption) {
    if (shellPorts.window)
        shellPorts.window->messageBox(text, caption, MessageBoxIcon::Information);
}
