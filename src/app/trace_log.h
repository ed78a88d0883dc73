#pragma once
// The drivers' trace log "zub-trace.log", beside the preferences file (never in the
// current folder, which a script may change). The first line of a run empties the file;
// later lines are appended, so one run's whole trace is kept.

#include <string>

void writeTraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the trace goes.
std::string traceLogPath();
// The next line starts a new file again (a new run; tests).
void restartTraceLog();
