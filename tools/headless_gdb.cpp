/*
 * Connects a windowless run to a debugger over a local socket. The wait for a client comes first;
 * after that the run hands over control between frames and when a breakpoint trap stops one.
 */
#include "headless_gdb.h"

#include <cstdio>
#include <string>

#include "debug/gdb_connection.h"
#include "debug/gdb_socket.h"
#include "debug/gdb_stub.h"
#include "services/system.h"

namespace {

// A run nobody connects to ends instead of waiting for ever.
constexpr int kAcceptTimeoutMs = 120000;

} // namespace

bool waitForHeadlessDebugger(int port) {
    if (machineKind != 0) {
        std::fprintf(stderr, "zub-headless: --gdb needs a GBA image\n");
        return false;
    }
    installGdbSocketTransport();
    int listenSocket = -1;
    u16 bound = 0;
    const int error = startGdbListening(std::to_string(port).c_str(), false, &listenSocket, &bound);
    if (error != 0) {
        std::fprintf(stderr, "zub-headless: %s\n", gdbSocketErrorText(error));
        return false;
    }
    std::printf("gdb: listening on 127.0.0.1:%u\n", unsigned(bound));
    // Output to a pipe is buffered, so without the flush a script waiting for the port number
    // could wait until the accept times out.
    std::fflush(stdout);
    if (!acceptGdbClient(listenSocket, kAcceptTimeoutMs)) {
        std::fprintf(stderr, "zub-headless: no debugger connected\n");
        cancelGdbWaiting(&listenSocket);
        return false;
    }
    return true;
}

bool serveHeadlessDebugger() {
    // One session may end with the debugger still in control, so sessions repeat until it lets go
    // or the ROM is gone.
    while (gdbInControl && romLoaded)
        serveGdbSession();
    return romLoaded != 0;
}

bool debuggerTookBreakTrap() {
    return gdbTakeControlAtBreakTrap();
}
