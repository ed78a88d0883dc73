#pragma once

#include "gba/types.h"

// The GDB remote serial protocol over three replaceable transport operations: the
// socket layer installs its own, tests install fakes.
using GdbSendFn = int (*)(const u8* data, int length); // the count sent, -1 on failure
using GdbReceiveFn = int (*)(u8* buffer, int size);    // waits; the count, 0 or -1 when lost
using GdbCloseFn = void (*)();
extern GdbSendFn gdbSendFn;
extern GdbReceiveFn gdbReceiveFn;
extern GdbCloseFn gdbCloseFn;

// Socket handles, -1 when none; owned by the socket layer.
extern int gdbRemoteSocket;
extern int gdbListenSocket;

extern u8 gdbInControl;    // GDB holds the machine: the idle loop serves packets, runs no frame
extern u8 gdbReplyPending; // a stop reply is owed, sent at the start of the next session turn
extern int gdbLastSignal;  // the signal of 'S' and 'T' replies

constexpr u16 gdbDefaultPort = 55555;
// The longest reply payload; "$", "#" and two checksum digits frame it.
constexpr int kGdbReplyLimit = 1022;
// The most bytes one 'm' reply can hold.
constexpr u32 kGdbMemoryReadLimit = kGdbReplyLimit / 2;

// Write-watch marks, one byte per work-RAM and internal-RAM byte ('Z2' sets, 'z2' clears).
extern u8 wramWriteWatchMap[0x40000];
extern u8 iramWriteWatchMap[0x8000];

// One session turn: serves packets until one hands control back (continue, detach,
// kill) or the connection is lost. Returns at once unless gdbInControl is set.
void serveGdbSession();
// Frames and sends one reply and waits for its acknowledgement. False when the peer is
// gone (the session then ends) or keeps refusing the packet.
bool transmitGdbPacket(const char* text);
// The machine's frame stopped at a breakpoint trap: with a debugger connected, control
// returns to it with signal 5 and the program counter at the trap. Returns whether a
// debugger took control.
bool gdbTakeControlAtBreakTrap();
// Forgets a half-received packet and the write watches; for a new connection.
void resetGdbStub();
// Puts back the code under the debugger's software breakpoints.
void removeGdbBreakpoints();
