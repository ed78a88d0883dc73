#pragma once
// Error boxes. showErrorBox (services/shell_services.h) is this with its arguments: a
// nonzero id takes the string table's text as the format (the language's when its printf
// conversions match the built-in text's), id 0 the default format.

#include <cstdarg>
#include <string>

// The message an error box shows, whole (no length limit).
std::string formatErrorBoxText(int stringId, const char* defaultFormat, va_list args);
// Shows it (unless shellPorts.observer takes care of it): in full screen with triple buffering the
// display yields first and the sound buffer is silenced; the box has the title of string 68
// ("Error") and the error icon. With no window the text goes to standard error, so a scripted run
// never waits on a box.
void showErrorBoxV(int stringId, const char* defaultFormat, va_list args);
// Error boxes asked for since start-up, those an observer took included: a caller whose
// callee may refuse silently or with a box of its own tells the two apart by it.
extern int errorBoxesShown;
// Shows an information box (the command line's help), or writes it to standard error.
void showInformationBox(const std::string& text, const std::string& caption);
// printf into a std::string of whatever length the result needs.
std::string formatText(const char* format, va_list args);
std::string formatTextF(const char* format, ...) __attribute__((format(printf, 1, 2)));
