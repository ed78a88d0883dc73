/*
 * Gives the debugger stub a TCP byte stream. A listening socket is opened first, one client is
 * accepted from it, and the send, receive and close functions then work on the sockets held in the
 * stub's globals. The stub reaches these three only through function pointers, so
 * installGdbSocketTransport has to run before a session can exchange packets. Calls interrupted by
 * a signal are repeated, so a signal does not look like a lost peer.
 */
#include "debug/gdb_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "debug/gdb_stub.h"

const char* gdbSocketErrorText(int id) {
    switch (id) {
    case kGdbErrorBind: return "Error binding socket. Port probably in use.";
    case kGdbErrorListen: return "Error listening on socket.";
    case kGdbErrorCreate: return "Error creating socket.";
    default: return "";
    }
}

int openGdbListenSocket(u16 port, bool allInterfaces, u16* boundPort, int* errorId) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *errorId = kGdbErrorCreate;
        return -1;
    }
    // A port left in TIME_WAIT by the previous session can be bound again at once.
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(allInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
    // From here on a failure must close the socket before returning, as the caller only receives
    // -1.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        *errorId = kGdbErrorBind;
        close(s);
        return -1;
    }
    if (listen(s, 1) != 0) {
        *errorId = kGdbErrorListen;
        close(s);
        return -1;
    }
    socklen_t length = sizeof address;
    // Port 0 lets the system choose, so the real number has to be read back from the socket.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        *boundPort = ntohs(address.sin_port);
    else
        *boundPort = port;
    *errorId = 0;
    return s;
}

int acceptGdbConnection(int listenSocket, int timeoutMs) {
    pollfd p{listenSocket, POLLIN, 0};
    int ready;
    do {
        // An interrupted wait starts again with the full timeout, so the total can exceed
        // timeoutMs.
        ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
    const int s = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return -1;
    // The acknowledgement and the reply go out as two small sends: without this the
    // second waits for the peer's delayed acknowledgement of the first.
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

void closeGdbSocket(int socket) {
    if (socket >= 0) close(socket);
}

int sendGdbSocket(const u8* data, int length) {
    int sent = 0;
    // send may take only part of the data; the loop continues until the whole length is out,
    // because the stub counts any other result as failure.
    while (sent < length) {
        // No SIGPIPE when the debugger has gone: the failed send ends the session.
        const ssize_t n = send(gdbRemoteSocket, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        sent += int(n);
    }
    return sent;
}

int receiveGdbSocket(u8* buffer, int size) {
    for (;;) {
        const ssize_t n = recv(gdbRemoteSocket, buffer, size_t(size), 0);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means that the peer closed its side; the stub treats it like -1 and ends
        // the session.
        return n < 0 ? -1 : int(n);
    }
}

void closeGdbSockets() {
    if (gdbRemoteSocket >= 0) {
        std::fprintf(stderr, "Closing remote socket\n");
        close(gdbRemoteSocket);
    }
    if (gdbListenSocket >= 0) {
        std::fprintf(stderr, "Closing listen socket\n");
        close(gdbListenSocket);
    }
    // With both at -1 a second call closes nothing, and a later breakpoint trap no longer hands
    // control to the debugger.
    gdbRemoteSocket = -1;
    gdbListenSocket = -1;
}

void installGdbSocketTransport() {
    gdbSendFn = sendGdbSocket;
    gdbReceiveFn = receiveGdbSocket;
    gdbCloseFn = closeGdbSockets;
}
