#pragma once

#include "gba/types.h"

// The connection dialogs' logic without their windows.

// The port text as a decimal number: text that is not a number gives 0 (the system then
// chooses the port); numbers above 65535 or below 0 are refused (false).
bool parseGdbPortText(const char* text, u16* port);

// The port dialog's OK: parses the text and opens the listening socket (loopback unless
// allInterfaces). Returns 0 with the socket and the port actually bound, or the id of the
// error to show (kGdbErrorPort for a refused number; the socket layer's ids).
constexpr int kGdbErrorPort = -1;
int startGdbListening(const char* portText, bool allInterfaces, int* listenSocket, u16* boundPort);

// The waiting dialog's poll (from its timer) or a caller's wait: accepts one client
// within timeoutMs. On success stores both sockets in gdbRemoteSocket and
// gdbListenSocket, resets the stub and gives control to the debugger.
bool acceptGdbClient(int listenSocket, int timeoutMs);
// The waiting dialog's Cancel: closes the listening socket.
void cancelGdbWaiting(int* listenSocket);
// The Disconnect command: takes the breakpoints out, closes both sockets through the
// transport and gives the machine back to the emulation.
void disconnectGdbClient();
