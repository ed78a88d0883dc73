#pragma once

// zub-headless --gdb: the debugger session of a run without a window.

// Listens on 127.0.0.1:port (0: a free port), prints "gdb: listening on 127.0.0.1:N"
// with the port bound, and waits for one client. False with a message on failure.
bool waitForHeadlessDebugger(int port);
// Serves the debugger while it holds the machine; false when it killed the run.
bool serveHeadlessDebugger();
// After a frame stopped at a breakpoint trap: true when a debugger takes control there.
bool debuggerTookBreakTrap();
