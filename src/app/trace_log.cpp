/*
 * Formats printf-style trace lines and writes them to one log file, where the first successful
 * write replaces the old contents and later ones append.
 */
#include "app/trace_log.h"

#include <cstdarg>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/error_box.h"

namespace {
bool traceStarted = false; // the file was emptied in this run
} // namespace

std::string traceLogPath() {
    return joinPath(parentDirectory(appCore.preferencesPath), "zub-trace.log");
}

void writeTraceLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = formatText(format, args);
    va_end(args);
    FileSystem& fs = fileSystem();
    if (traceStarted) {
        fs.appendFile(traceLogPath(), line);
    } else {
        // If this write fails the flag stays false, so the next line tries to start the file
        // again.
        traceStarted = fs.writeFile(traceLogPath(), line);
    }
}

void restartTraceLog() {
    traceStarted = false;
}
