#pragma once

#include "gba/types.h"

// The stub's TCP transport: the only code of the core that talks to the system's
// sockets.

// String ids and texts of the connection errors.
constexpr int kGdbErrorBind = 126;   // "Error binding socket. Port probably in use."
constexpr int kGdbErrorListen = 127; // "Error listening on socket."
constexpr int kGdbErrorCreate = 128; // "Error creating socket."
const char* gdbSocketErrorText(int id);

// Creates a stream socket with SO_REUSEADDR, bound to port on 127.0.0.1, or on every
// interface when allInterfaces is given (the port reads and writes memory without any
// authentication), listening with a backlog of 1. Returns the socket and the port bound
// (the system's choice for port 0), or -1 with the error id.
int openGdbListenSocket(u16 port, bool allInterfaces, u16* boundPort, int* errorId);
// Waits up to timeoutMs (0: just looks; negative: without end) for a client; returns
// the connected socket, in blocking mode, or -1 when none came.
int acceptGdbConnection(int listenSocket, int timeoutMs);
void closeGdbSocket(int socket);

// The transport operations over gdbRemoteSocket.
int sendGdbSocket(const u8* data, int length);
int receiveGdbSocket(u8* buffer, int size);
// Closes gdbRemoteSocket, then gdbListenSocket, and sets both to -1.
void closeGdbSockets();
// Makes the three operations above the stub's transport.
void installGdbSocketTransport();
