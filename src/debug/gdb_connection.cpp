/*
 * Carries a debugger connection from the typed port through listening and accepting to
 * disconnecting, by driving the socket layer and the stub's shared state.
 */
#include "debug/gdb_connection.h"

#include <cctype>

#include "debug/gdb_socket.h"
#include "debug/gdb_stub.h"

bool parseGdbPortText(const char* text, u16* port) {
    while (std::isspace(u8(*text)))
        text++;
    if (*text == '-') return false;
    if (*text == '+') text++;
    long value = 0;
    while (std::isdigit(u8(*text))) {
        // Checking after each digit stops long input before it can overflow; a refused number
        // leaves *port unset.
        value = value * 10 + (*text++ - '0');
        if (value > 65535) return false;
    }
    *port = u16(value);
    return true;
}

int startGdbListening(const char* portText, bool allInterfaces, int* listenSocket, u16* boundPort) {
    u16 port;
    *listenSocket = -1;
    if (!parseGdbPortText(portText, &port)) return kGdbErrorPort;
    int error = 0;
    *listenSocket = openGdbListenSocket(port, allInterfaces, boundPort, &error);
    return *listenSocket < 0 ? error : 0;
}

bool acceptGdbClient(int listenSocket, int timeoutMs) {
    const int s = acceptGdbConnection(listenSocket, timeoutMs);
    if (s < 0) return false;
    gdbRemoteSocket = s;
    gdbListenSocket = listenSocket;
    // The reset forgets the breakpoint table without restoring any code, so breakpoints must
    // already be out, as disconnectGdbClient ensures.
    resetGdbStub();
    gdbInControl = 1;
    return true;
}

void cancelGdbWaiting(int* listenSocket) {
    closeGdbSocket(*listenSocket);
    *listenSocket = -1;
}

void disconnectGdbClient() {
    removeGdbBreakpoints();
    if (gdbCloseFn) gdbCloseFn();
    gdbInControl = 0;
    gdbReplyPending = 0;
}
