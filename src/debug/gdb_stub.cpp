#include "debug/gdb_stub.h"

#include <cstdio>
#include <cstring>

#include "debug/line_writer.h"
#include "debug/tool_memory.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "services/system.h"

GdbSendFn gdbSendFn = nullptr;       // not saved: installed at start-up
GdbReceiveFn gdbReceiveFn = nullptr; // not saved: as gdbSendFn
GdbCloseFn gdbCloseFn = nullptr;     // not saved: as gdbSendFn
int gdbRemoteSocket = -1;            // not saved: a connection of this process
int gdbListenSocket = -1;            // not saved: as gdbRemoteSocket
u8 gdbInControl = 0;                 // not saved: debugger session state
u8 gdbReplyPending = 0;              // not saved: as gdbInControl
int gdbLastSignal = 5;               // not saved: as gdbInControl
u8 wramWriteWatchMap[0x40000];       // not saved: set by the debugger
u8 iramWriteWatchMap[0x8000];        // not saved: as wramWriteWatchMap

namespace {

// Bytes received and not yet used: TCP keeps no packet boundaries, so a packet can
// arrive over several receives and is completed here.
constexpr int kReceiveChunk = 1024;
constexpr int kPendingLimit = 8192;
u8 pendingBytes[kPendingLimit]; // not saved: as gdbInControl
int pendingCount = 0;           // not saved: as gdbInControl

// Software breakpoints ('Z0'): the stub writes the machine's own trap opcodes, since the
// client's defaults (the Thumb one in particular) are not traps of this processor.
struct SoftwareBreakpoint {
    u32 address;
    u8 size; // 2 Thumb, 4 ARM
    u8 saved[4];
};
constexpr int kMaxBreakpoints = 64;
constexpr u32 kArmTrapOpcode = 0xE1200070;       // BKPT #0
constexpr u32 kThumbTrapOpcode = 0xBEBE;         // BKPT #0xBE
SoftwareBreakpoint breakpoints[kMaxBreakpoints]; // not saved: as gdbInControl
int breakpointCount = 0;                         // not saved: as gdbInControl

// A range step ('e') that never leaves its range ends after this many instructions.
constexpr int kRangeStepLimit = 1 << 20;
// A reply the peer keeps refusing with '-' is given up after this many sends.
constexpr int kSendAttempts = 8;

const char* const hexDigits = "0123456789abcdef";

int hexValue(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = u8(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A packet's payload after its letter: a bounded view, never NUL-terminated.
struct Payload {
    const u8* p;
    const u8* end;

    bool atEnd() const { return p >= end; }
    // Hex digits up to the first other byte; false when there were none or too many.
    bool hex(u32& value) {
        int digits = 0;
        value = 0;
        while (p < end && hexValue(*p) >= 0) {
            if (++digits > 8) return false;
            value = value << 4 | u32(hexValue(*p++));
        }
        return digits > 0;
    }
    bool expect(char c) {
        if (p >= end || *p != c) return false;
        p++;
        return true;
    }
};

void removeAllBreakpoints();

void connectionLost() {
    std::fprintf(stderr, "GDB connection lost\n");
    gdbInControl = 0;
    gdbReplyPending = 0;
    removeAllBreakpoints();
}

// Reads more bytes into pendingBytes; false when the peer is gone.
bool receiveMore() {
    if (!gdbReceiveFn) return false;
    int room = kPendingLimit - pendingCount;
    if (room > kReceiveChunk) room = kReceiveChunk;
    if (room <= 0) return false;
    const int got = gdbReceiveFn(pendingBytes + pendingCount, room);
    if (got <= 0 || got > room) return false;
    pendingCount += got;
    return true;
}

void dropPending(int count) {
    std::memmove(pendingBytes, pendingBytes + count, size_t(pendingCount - count));
    pendingCount -= count;
}

bool sendRaw(const u8* data, int length) {
    return gdbSendFn && gdbSendFn(data, length) == length;
}

void putLe32(LineWriter& w, u32 value) {
    for (int i = 0; i < 4; i++)
        w.hex((value >> (8 * i)) & 0xFF, 2);
}

// The CPSR rebuilt from the live flags, stored back into the register file.
u32 currentCpsr() {
    packCpsr();
    return armRegisterFile[kRegCpsr];
}

bool sendStopReply() {
    char text[kGdbReplyLimit + 1];
    LineWriter w(text, sizeof text);
    w.put('T');
    w.hex(u32(gdbLastSignal) & 0xFF, 2);
    for (int r = 0; r < 15; r++) {
        w.hex(u32(r), 2);
        w.put(':');
        putLe32(w, armRegisterFile[r]);
        w.put(';');
    }
    w.put("0f:");
    putLe32(w, armPipelinePc);
    w.put(';');
    const u32 cpsr = currentCpsr();
    w.put("19:");
    putLe32(w, cpsr);
    w.put(';');
    return transmitGdbPacket(text);
}

bool sendSignal() {
    char text[8];
    LineWriter w(text, sizeof text);
    w.put('S');
    w.hex(u32(gdbLastSignal) & 0xFF, 2);
    return transmitGdbPacket(text);
}

bool sendRegisters() {
    char text[kGdbReplyLimit + 1];
    LineWriter w(text, sizeof text);
    for (int r = 0; r < 15; r++)
        putLe32(w, armRegisterFile[r]);
    putLe32(w, armPipelinePc);
    for (int f = 0; f < 8; f++)
        w.put("000000000000000000000000");
    w.put("00000000");
    putLe32(w, currentCpsr());
    return transmitGdbPacket(text);
}

// P n=v: registers 0-14 and the pc; the others (f0-f7, fps, cpsr) are ignored.
bool writeRegister(Payload in) {
    u32 number, value = 0;
    if (!in.hex(number) || !in.expect('=')) return transmitGdbPacket("E01");
    for (int i = 0; i < 4 && in.end - in.p >= 2; i++) {
        const int hi = hexValue(in.p[0]), lo = hexValue(in.p[1]);
        if (hi < 0 || lo < 0) break;
        value |= u32(hi << 4 | lo) << (8 * i);
        in.p += 2;
    }
    if (number < 15) {
        armRegisterFile[number] = value;
    } else if (number == 15) {
        // Aligned to the state's opcode size, as the processor's own writes of the pc are.
        const u32 pc = inArmState ? value & ~3u : value & ~1u;
        armPipelinePc = pc;
        armRegisterFile[15] = pc + (inArmState ? 4 : 2);
    }
    return transmitGdbPacket("OK");
}

bool parseRange(Payload& in, u32& address, u32& length) {
    return in.hex(address) && in.expect(',') && in.hex(length);
}

bool sendMemory(Payload in) {
    u32 address, length;
    if (!parseRange(in, address, length) || length > kGdbMemoryReadLimit)
        return transmitGdbPacket("E01");
    char text[kGdbReplyLimit + 1];
    LineWriter w(text, sizeof text);
    for (u32 i = 0; i < length; i++)
        w.hex(gbaToolReadByte(address + i), 2);
    return transmitGdbPacket(text);
}

bool writeHexMemory(Payload in) {
    u32 address, length;
    if (!parseRange(in, address, length) || !in.expect(':') || u64(in.end - in.p) < u64(length) * 2)
        return transmitGdbPacket("E01");
    for (u32 i = 0; i < length; i++) {
        const int hi = hexValue(in.p[2 * i]), lo = hexValue(in.p[2 * i + 1]);
        if (hi < 0 || lo < 0) return transmitGdbPacket("E01");
    }
    for (u32 i = 0; i < length; i++)
        gbaToolWriteByte(address + i, u8(hexValue(in.p[2 * i]) << 4 | hexValue(in.p[2 * i + 1])));
    return transmitGdbPacket("OK");
}

bool writeBinaryMemory(Payload in) {
    u32 address, length;
    if (!parseRange(in, address, length) || !in.expect(':')) return transmitGdbPacket("E01");
    // Decode first: a short or badly escaped packet changes nothing.
    u8 data[kPendingLimit];
    u32 count = 0;
    while (count < length) {
        if (in.atEnd()) return transmitGdbPacket("E01");
        u8 b = *in.p++;
        if (b == '}') {
            if (in.atEnd()) return transmitGdbPacket("E01");
            b = *in.p++ ^ 0x20;
        }
        if (count >= sizeof data) return transmitGdbPacket("E01");
        data[count++] = b;
    }
    for (u32 i = 0; i < count; i++)
        gbaToolWriteByte(address + i, data[i]);
    return transmitGdbPacket("OK");
}

bool mapped(u32 address) {
    return pageMap[address >> 24].mask != 0;
}

// Z0,addr,kind / z0,addr,kind: kind 2 (or 3) is Thumb code, 4 ARM code.
bool setBreakpoint(Payload in, bool insert) {
    u32 address, kind;
    if (!in.expect(',') || !parseRange(in, address, kind)) return transmitGdbPacket("E01");
    const u8 size = kind == 4 ? 4 : 2;
    address &= ~u32(size - 1);
    int found = -1;
    for (int i = 0; i < breakpointCount; i++)
        if (breakpoints[i].address == address) found = i;
    if (!insert) {
        if (found >= 0) {
            const SoftwareBreakpoint b = breakpoints[found];
            for (int i = 0; i < b.size; i++)
                gbaToolWriteByte(b.address + u32(i), b.saved[i]);
            breakpoints[found] = breakpoints[--breakpointCount];
        }
        return transmitGdbPacket("OK");
    }
    if (found >= 0) return transmitGdbPacket("OK");
    if (breakpointCount == kMaxBreakpoints || !mapped(address)) return transmitGdbPacket("E01");
    SoftwareBreakpoint& b = breakpoints[breakpointCount++];
    b.address = address;
    b.size = size;
    const u32 trap = size == 4 ? kArmTrapOpcode : kThumbTrapOpcode;
    for (int i = 0; i < size; i++) {
        b.saved[i] = gbaToolReadByte(address + u32(i));
        gbaToolWriteByte(address + u32(i), u8(trap >> (8 * i)));
    }
    return transmitGdbPacket("OK");
}

// Puts back the code under every breakpoint, for a debugger that has gone.
void removeAllBreakpoints() {
    while (breakpointCount > 0) {
        const SoftwareBreakpoint& b = breakpoints[--breakpointCount];
        for (int i = 0; i < b.size; i++)
            gbaToolWriteByte(b.address + u32(i), b.saved[i]);
    }
}

bool setWriteWatch(Payload in, u8 mark) {
    u32 address, length;
    if (!in.expect(',') || !parseRange(in, address, length)) return transmitGdbPacket("E01");
    std::fprintf(stderr, "Write watch for %08x %d\n", address, int(length));
    const u64 end = u64(address) + length;
    bool ok = false;
    if (address >= 0x02000000 && address < 0x02040000)
        ok = end <= 0x02040000;
    else if (address >= 0x03000000 && address < 0x03008000)
        ok = end <= 0x03008000;
    if (!ok) return transmitGdbPacket("E01");
    for (u64 a = address; a < end; a++) {
        if ((a >> 24) == 0x02)
            wramWriteWatchMap[a & 0x3FFFF] = mark;
        else
            iramWriteWatchMap[a & 0x7FFF] = mark;
    }
    return transmitGdbPacket("OK");
}

// Resuming after the debugger may have written memory or the pc: the prefetched
// opcodes are fetched again from where the pc now points.
void refetchPipeline() {
    refillPipelineForState(armPipelinePc);
}

// Exactly one instruction, whatever the frame-timing setting.
void stepOneInstruction() {
    refetchPipeline();
    const u8 oldTiming = useOldGbTiming;
    useOldGbTiming = 1;
    gbaRunFrame(1);
    useOldGbTiming = oldTiming;
}

bool stepRange(Payload in) {
    u32 start, end;
    if (!parseRange(in, start, end)) return transmitGdbPacket("E01");
    if (!transmitGdbPacket("OK")) return false;
    gdbReplyPending = 1;
    gdbLastSignal = 5;
    for (int i = 0; i < kRangeStepLimit; i++) {
        const u32 before = armPipelinePc;
        stepOneInstruction();
        // A breakpoint trap leaves the pc where it was.
        if (armPipelinePc == before || armPipelinePc < start || armPipelinePc >= end) break;
    }
    gdbReplyPending = 0;
    return sendStopReply();
}

enum class Turn { Serve, HandBack, Lost };

Turn dispatch(const u8* packet, int length) {
    const u8 letter = packet[0];
    Payload in{packet + 1, packet + length};
    bool sent = true;
    switch (letter) {
    case '?': sent = sendSignal(); break;
    case 'g': sent = sendRegisters(); break;
    case 'P': sent = writeRegister(in); break;
    case 'm': sent = sendMemory(in); break;
    case 'M': sent = writeHexMemory(in); break;
    case 'X': sent = writeBinaryMemory(in); break;
    case 's':
        gdbReplyPending = 1;
        gdbLastSignal = 5;
        stepOneInstruction();
        if (gdbReplyPending) {
            gdbReplyPending = 0;
            sent = sendStopReply();
        }
        break;
    case 'c':
    case 'C':
        refetchPipeline();
        gdbReplyPending = 1;
        gdbInControl = 0;
        return Turn::HandBack;
    case 'D':
        if (!transmitGdbPacket("OK")) return Turn::Lost;
        removeAllBreakpoints();
        refetchPipeline();
        gdbReplyPending = 0; // nobody waits for a stop reply after a detach
        gdbInControl = 0;
        return Turn::HandBack;
    case 'k':
        sent = transmitGdbPacket("OK");
        removeAllBreakpoints();
        romLoaded = 0;
        gdbInControl = 0;
        return sent ? Turn::HandBack : Turn::Lost;
    case 'H': sent = transmitGdbPacket("OK"); break;
    case 'Z':
    case 'z':
        if (length >= 2 && packet[1] == '2') {
            in.p++;
            sent = setWriteWatch(in, letter == 'Z');
        } else if (length >= 2 && packet[1] == '0') {
            in.p++;
            sent = setBreakpoint(in, letter == 'Z');
        } else {
            sent = transmitGdbPacket("");
        }
        break;
    case 'e': sent = stepRange(in); break;
    case 'q': sent = transmitGdbPacket(""); break;
    default: {
        char shown[64];
        LineWriter w(shown, sizeof shown);
        for (int i = 0; i < length; i++)
            w.put(packet[i] >= 0x20 && packet[i] < 0x7F ? char(packet[i]) : '.');
        std::fprintf(stderr, "Unknown packet %s\n", shown);
        sent = transmitGdbPacket("");
    }
    }
    if (!sent) return Turn::Lost;
    return gdbInControl ? Turn::Serve : Turn::HandBack;
}

// Serves the complete packets of pendingBytes. Returns Serve when it needs more bytes.
Turn servePending() {
    for (;;) {
        int i = 0;
        while (i < pendingCount && pendingBytes[i] != '$') {
            const u8 b = pendingBytes[i];
            if (b != '+' && b != '-')
                std::fprintf(stderr, "not sure what to do with:%c i=%d res=%d\n",
                             b >= 0x20 && b < 0x7F ? char(b) : '.', i, pendingCount);
            i++;
        }
        dropPending(i);
        if (pendingCount == 0) return Turn::Serve;
        const u8* hash =
            static_cast<const u8*>(std::memchr(pendingBytes, '#', size_t(pendingCount)));
        if (!hash) {
            if (pendingCount == kPendingLimit) {
                std::fprintf(stderr, "packet too long, dropped\n");
                pendingCount = 0;
            }
            return Turn::Serve;
        }
        const int end = int(hash - pendingBytes);
        if (pendingCount - end < 3) return Turn::Serve; // the checksum is still to come
        u32 sum = 0;
        for (int k = 1; k < end; k++)
            sum += pendingBytes[k];
        sum &= 0xFF;
        const int hi = hexValue(pendingBytes[end + 1]), lo = hexValue(pendingBytes[end + 2]);
        const int length = end - 1;
        if (hi < 0 || lo < 0 || u32(hi << 4 | lo) != sum) {
            std::fprintf(stderr, "bad chksum csum=%x msg=%c%c\n", sum, pendingBytes[end + 1],
                         pendingBytes[end + 2]);
            dropPending(end + 3);
            if (!sendRaw(reinterpret_cast<const u8*>("-"), 1)) return Turn::Lost;
            std::fprintf(stderr, "SentNACK\n");
            continue;
        }
        if (length == 0) { // "$#00" asks nothing
            dropPending(end + 3);
            if (!sendRaw(reinterpret_cast<const u8*>("+"), 1)) return Turn::Lost;
            continue;
        }
        u8 packet[kPendingLimit];
        std::memcpy(packet, pendingBytes + 1, size_t(length));
        dropPending(end + 3);
        if (!sendRaw(reinterpret_cast<const u8*>("+"), 1)) return Turn::Lost;
        const Turn turn = dispatch(packet, length);
        if (turn != Turn::Serve) return turn;
    }
}

} // namespace

bool transmitGdbPacket(const char* text) {
    u8 frame[kGdbReplyLimit + 5];
    int n = 0;
    u32 sum = 0;
    frame[n++] = '$';
    for (const char* c = text; *c && n < kGdbReplyLimit + 1; c++) {
        frame[n++] = u8(*c);
        sum += u8(*c);
    }
    frame[n++] = '#';
    frame[n++] = u8(hexDigits[(sum >> 4) & 0xF]);
    frame[n++] = u8(hexDigits[sum & 0xF]);
    for (int attempt = 0; attempt < kSendAttempts; attempt++) {
        if (!sendRaw(frame, n)) return false;
        // Wait for the acknowledgement; bytes of a next packet are kept for later.
        for (;;) {
            while (pendingCount == 0)
                if (!receiveMore()) return false;
            const u8 b = pendingBytes[0];
            if (b == '+') {
                dropPending(1);
                return true;
            }
            if (b == '-') {
                dropPending(1);
                break;
            }
            if (b == '$') return true; // the peer has moved on to its next packet
            dropPending(1);
        }
    }
    return false;
}

void serveGdbSession() {
    if (!gdbInControl) return;
    if (gdbReplyPending) {
        gdbReplyPending = 0;
        if (!sendStopReply()) {
            connectionLost();
            return;
        }
    }
    for (;;) {
        const Turn turn = servePending();
        if (turn == Turn::HandBack) return;
        if (turn == Turn::Lost || !receiveMore()) {
            connectionLost();
            return;
        }
    }
}

bool gdbTakeControlAtBreakTrap() {
    if (gdbRemoteSocket < 0) return false;
    gdbLastSignal = 5;
    gdbReplyPending = 1;
    gdbInControl = 1;
    return true;
}

void removeGdbBreakpoints() {
    removeAllBreakpoints();
}

void resetGdbStub() {
    pendingCount = 0;
    breakpointCount = 0;
    gdbReplyPending = 0;
    gdbLastSignal = 5;
    std::memset(wramWriteWatchMap, 0, sizeof wramWriteWatchMap);
    std::memset(iramWriteWatchMap, 0, sizeof iramWriteWatchMap);
}
