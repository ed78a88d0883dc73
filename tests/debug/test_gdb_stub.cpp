#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "debug/gdb_connection.h"
#include "debug/gdb_socket.h"
#include "debug/gdb_stub.h"
#include "gba/cpu/cpu_state.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "quiet_stderr.h"
#include "services/system.h"

namespace {

// A scripted client: each receive takes the next chunk (or part of it); sends are kept.
std::vector<std::string> clientChunks;
size_t nextChunk = 0;
std::string sentToClient;

int fakeSend(const u8* data, int length) {
    sentToClient.append(reinterpret_cast<const char*>(data), size_t(length));
    return length;
}

int fakeReceive(u8* buffer, int size) {
    if (nextChunk >= clientChunks.size()) return 0; // the client closed
    std::string& chunk = clientChunks[nextChunk];
    const int n = int(chunk.size()) < size ? int(chunk.size()) : size;
    std::memcpy(buffer, chunk.data(), size_t(n));
    chunk.erase(0, size_t(n));
    if (chunk.empty()) nextChunk++;
    return n;
}

std::string frame(const std::string& payload) {
    unsigned sum = 0;
    for (char c : payload)
        sum += u8(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    return "$" + payload + tail;
}

class GdbStub : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        loadProgram(readFile(std::string(ZUB_DEBUG_PROGRAMS) + "/gdb_target.gba"));
        gdbSendFn = fakeSend;
        gdbReceiveFn = fakeReceive;
        resetGdbStub();
        gdbRemoteSocket = 1000; // a connection exists; never closed by these tests
        gdbInControl = 1;
        romLoaded = 1;
        clientChunks.clear();
        nextChunk = 0;
        sentToClient.clear();
    }
    void TearDown() override {
        gdbSendFn = nullptr;
        gdbReceiveFn = nullptr;
        gdbRemoteSocket = -1;
        gdbInControl = 0;
        resetGdbStub();
        GbaMachineTest::TearDown();
    }
    // Sends one packet (acknowledging the reply) and returns what the stub sent back.
    std::string exchange(const std::string& payload) {
        clientChunks = {frame(payload), "+"};
        nextChunk = 0;
        sentToClient.clear();
        gdbInControl = 1;
        serveGdbSession();
        return sentToClient;
    }
    static std::string reply(const std::string& payload) { return "+" + frame(payload); }
};

TEST_F(GdbStub, PacketsGetTheirReplies) {
    struct Case {
        const char* packet;
        const char* reply;
    };
    const Case cases[] = {
        {"?", "S05"},
        {"m8000000,4", "0000a0e3"},
        {"m8000000,200", "E01"}, // more than one reply can hold
        {"mzz,4", "E01"},
        {"M2000000,4:0102", "E01"}, // fewer hex digits than the length
        {"M2000000,2:abCD", "OK"},
        {"X2000010,1:}", "E01"}, // an escape with nothing after it
        {"X2000010,3:ab", "E01"},
        {"X2000020,2:}\x03q", "OK"},
        {"Hg0", "OK"},
        {"qSupported:multiprocess+", ""},
        {"vMustReplyEmpty", ""},
        {"z0,8000008,4", "OK"},  // none there: nothing to remove
        {"Z0,1000000,2", "E01"}, // unmapped
        {"Z1,8000000,4", ""},
        {"Z2,2000000,4", "OK"},
        {"Z2,3007ffc,4", "OK"},
        {"Z2,2040000,4", "E01"}, // between the two RAM areas
        {"Z2,203fffe,4", "E01"}, // crosses the end of work RAM
        {"Z2,3007ffe,4", "E01"},
        {"z2,2000000,2", "OK"},
        {"P19=ffffffff", "OK"}, // cpsr and above: ignored
        {"P3=78563412", "OK"},
        {"M1000000,4:11223344", "OK"}, // unmapped: dropped
        {"m0b000000,4", "00000000"},   // every unmapped page shares one cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(c.packet), reply(c.reply)) << c.packet;
    EXPECT_EQ(wramBuffer[0], 0xAB);
    EXPECT_EQ(wramBuffer[1], 0xCD);
    EXPECT_EQ(wramBuffer[2], 0x00) << "a refused M writes nothing";
    EXPECT_EQ(wramBuffer[0x10], 0x00) << "a refused X writes nothing";
    EXPECT_EQ(wramBuffer[0x20], 0x23);
    EXPECT_EQ(wramBuffer[0x21], 'q');
    EXPECT_EQ(armRegisterFile[3], 0x12345678u);
    EXPECT_EQ(wramWriteWatchMap[0], 0);
    EXPECT_EQ(wramWriteWatchMap[2], 1);
    EXPECT_EQ(iramWriteWatchMap[0x7FFF], 1);
    EXPECT_EQ(exchange("m8000000,1ff").size(), 1u + 1 + 1022 + 3);
}

TEST_F(GdbStub, RegistersAndProgramCounter) {
    const std::string g = exchange("g");
    ASSERT_EQ(g.size(), 1u + 1 + 336 + 3);
    const std::string digits = g.substr(2, 336);
    EXPECT_EQ(digits.substr(15 * 8, 8), "00000008"); // pc, bytes low to high
    // cpsr: mode and T, I, F in the first byte, the flags in the fourth.
    EXPECT_EQ(digits.substr(328, 8), "5f000000") << digits.substr(328);
    EXPECT_EQ(exchange("Pf=10000008"), reply("OK"));
    EXPECT_EQ(armPipelinePc, 0x08000010u);
    EXPECT_EQ(armRegisterFile[15], 0x08000014u);
    inArmState = 0;
    EXPECT_EQ(exchange("Pf=20000008"), reply("OK"));
    EXPECT_EQ(armRegisterFile[15], 0x08000022u);
    // An odd pc is aligned to the state's opcode size, as the processor's own writes are.
    EXPECT_EQ(exchange("Pf=21000008"), reply("OK"));
    EXPECT_EQ(armPipelinePc, 0x08000020u);
    EXPECT_EQ(armRegisterFile[15], 0x08000022u);
    inArmState = 1;
    EXPECT_EQ(exchange("Pf=13000008"), reply("OK"));
    EXPECT_EQ(armPipelinePc, 0x08000010u);
    EXPECT_EQ(armRegisterFile[15], 0x08000014u);
    // Longer values are not written past the register.
    EXPECT_EQ(exchange("P1=1122334455667788"), reply("OK"));
    EXPECT_EQ(armRegisterFile[1], 0x44332211u);
    EXPECT_EQ(armRegisterFile[2], 0u);
}

TEST_F(GdbStub, FramingErrorsAndSplitPackets) {
    // A bad checksum is refused and not acted on.
    clientChunks = {"$?#00"};
    serveGdbSession();
    EXPECT_EQ(sentToClient, "-");
    EXPECT_EQ(gdbInControl, 0) << "the client closed after it";
    // A packet over three receives is completed.
    const std::string packet = frame("m8000004,4");
    clientChunks = {packet.substr(0, 3), packet.substr(3, packet.size() - 4),
                    packet.substr(packet.size() - 1), "+"};
    nextChunk = 0;
    sentToClient.clear();
    gdbInControl = 1;
    serveGdbSession();
    EXPECT_EQ(sentToClient, reply("0110a0e3"));
    // Two packets in one receive, with stray bytes before them.
    clientChunks = {"\x03+" + frame("?") + frame("Hc0"), "+", "+"};
    nextChunk = 0;
    sentToClient.clear();
    gdbInControl = 1;
    serveGdbSession();
    EXPECT_EQ(sentToClient, reply("S05") + reply("OK"));
}

TEST_F(GdbStub, RefusedRepliesAreSentAgainAndAClosedPeerEndsTheSession) {
    clientChunks = {frame("?"), "-", "+"};
    serveGdbSession();
    EXPECT_EQ(sentToClient, reply("S05") + frame("S05"));
    // The client goes away before acknowledging: the session ends instead of retrying.
    sentToClient.clear();
    clientChunks = {frame("?")};
    nextChunk = 0;
    gdbInControl = 1;
    serveGdbSession();
    EXPECT_EQ(gdbInControl, 0);
    EXPECT_EQ(sentToClient, reply("S05"));
}

TEST_F(GdbStub, StepRunsOneInstruction) {
    const std::string s = exchange("s");
    EXPECT_EQ(armPipelinePc, 0x08000004u);
    EXPECT_EQ(s.substr(0, 4), "+$T0");
    EXPECT_NE(s.find("0f:04000008;"), std::string::npos) << s;
    exchange("s");
    exchange("s");
    exchange("s"); // add r0, r0, r1
    EXPECT_EQ(armPipelinePc, 0x08000010u);
    EXPECT_EQ(armRegisterFile[0], 1u);
}

TEST_F(GdbStub, ContinueStopsAtABreakTrapWithThePcThere) {
    // The debugger writes its ARM breakpoint over the store at 0x08000014.
    EXPECT_EQ(exchange(std::string("X8000014,4:\xfe\xde\xff\xe7", 16)), reply("OK"));
    clientChunks = {frame("c")};
    nextChunk = 0;
    sentToClient.clear();
    gdbInControl = 1;
    serveGdbSession();
    EXPECT_EQ(gdbInControl, 0);
    EXPECT_EQ(sentToClient, "+");
    ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 0);
    ASSERT_TRUE(gdbTakeControlAtBreakTrap());
    EXPECT_EQ(armPipelinePc, 0x08000014u);
    // The owed stop reply goes first in the next session turn.
    clientChunks = {"+"};
    nextChunk = 0;
    sentToClient.clear();
    serveGdbSession();
    EXPECT_EQ(sentToClient.substr(0, 4), "$T05");
    EXPECT_NE(sentToClient.find("0f:14000008;"), std::string::npos);
    // Put the store back, step over it and go on: the next pass stops there again.
    EXPECT_EQ(exchange("M8000014,4:000082e5"), reply("OK"));
    exchange("s");
    EXPECT_EQ(armPipelinePc, 0x08000018u);
    EXPECT_EQ(readLe32(wramBuffer), 1u);
    EXPECT_EQ(exchange("D"), reply("OK"));
    EXPECT_EQ(gdbInControl, 0);
}

// Breakpoints set with Z0 use the machine's own trap opcodes (the client's default Thumb
// breakpoint is an undefined instruction here), and a debugger that goes away leaves no
// trap behind.
TEST_F(GdbStub, SoftwareBreakpointsAreTheMachinesTraps) {
    clientChunks = {frame("Z0,8000008,4"),
                    "+",
                    frame("m8000008,4"),
                    "+",
                    frame("Z0,8000008,4"),
                    "+",
                    frame("z0,8000008,4"),
                    "+",
                    frame("m8000008,4"),
                    "+",
                    frame("Z0,8000014,4"),
                    "+",
                    frame("c")};
    serveGdbSession();
    EXPECT_EQ(sentToClient, reply("OK") + reply("700020e1") + reply("OK") + reply("OK") +
                                reply("0224a0e3") + reply("OK") + "+");
    ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 0);
    ASSERT_TRUE(gdbTakeControlAtBreakTrap());
    EXPECT_EQ(armPipelinePc, 0x08000014u);
    // The owed stop reply, then a Thumb breakpoint; then the client goes away.
    clientChunks = {"+", frame("Z0,8000102,2"), "+", frame("m8000102,2"), "+"};
    nextChunk = 0;
    sentToClient.clear();
    serveGdbSession();
    EXPECT_EQ(sentToClient.substr(0, 4), "$T05");
    EXPECT_NE(sentToClient.find(reply("OK") + reply("bebe")), std::string::npos);
    EXPECT_EQ(gdbInControl, 0);
    // Nothing is left behind.
    EXPECT_EQ(readLe32(romBuffer + 0x14), 0xE5820000u);
    EXPECT_EQ(readLe16(romBuffer + 0x102), 0);
}

TEST_F(GdbStub, KillStopsEmulation) {
    EXPECT_EQ(exchange("k"), reply("OK"));
    EXPECT_EQ(romLoaded, 0);
    EXPECT_EQ(gdbInControl, 0);
}

// Random and damaged packets, split at random places: every session ends when the
// client's bytes run out, reads and writes stay inside their buffers.
TEST_F(GdbStub, MalformedPacketsAreHandledSafely) {
    const char* const seeds[] = {
        "?",           "g",           "m8000000,10",  "M2000000,4:01020304", "X2000000,4:ab}]c",
        "P3=01020304", "Pf=00000008", "Z2,2000000,4", "z2,3000000,8",        "s",
        "Hc-1",        "qC"};
    u32 seed = 77;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const QuietStandardError quiet;
    for (int round = 0; round < 3000; round++) {
        std::string payload = seeds[next() % (sizeof seeds / sizeof *seeds)];
        const int edits = int(next() % 4);
        for (int i = 0; i < edits; i++) {
            const u32 kind = next() % 3;
            const size_t at = payload.empty() ? 0 : next() % payload.size();
            if (kind == 0 && !payload.empty())
                payload[at] = char(next());
            else if (kind == 1)
                payload.insert(at, 1, char(next()));
            else if (!payload.empty())
                payload.erase(at, 1);
        }
        std::string bytes = next() % 8 ? frame(payload) : "$" + payload;
        if (next() % 10 == 0) bytes.resize(next() % (bytes.size() + 1));
        clientChunks.clear();
        while (!bytes.empty()) {
            const size_t cut = 1 + next() % bytes.size();
            clientChunks.push_back(bytes.substr(0, cut));
            bytes.erase(0, cut);
        }
        clientChunks.push_back("+");
        nextChunk = 0;
        gdbInControl = 1;
        romLoaded = 1;
        serveGdbSession();
        EXPECT_EQ(gdbInControl, 0);
        // The next round steps from the start of the program again.
        inArmState = 1;
        armPipelinePc = 0x08000000;
        armRegisterFile[15] = 0x08000004;
    }
}

} // namespace

namespace {

TEST(GdbConnection, PortTexts) {
    struct Case {
        const char* text;
        bool accepted;
        u16 port;
    };
    const Case cases[] = {
        {"55555", true, 55555},    {"0", true, 0},     {"65535", true, 65535}, {"65536", false, 0},
        {"99999999999", false, 0}, {"-1", false, 0},   {"abc", true, 0},       {"", true, 0},
        {" 2345", true, 2345},     {"12ab", true, 12},
    };
    for (const Case& c : cases) {
        u16 port = 1;
        EXPECT_EQ(parseGdbPortText(c.text, &port), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// The listening socket is on the loopback address, shows the port bound, refuses a
// second listener on its port and frees the port when the wait is cancelled.
TEST(GdbConnection, ListenAcceptAndCancel) {
    int listener = -1;
    u16 port = 0;
    ASSERT_EQ(startGdbListening("0", false, &listener, &port), 0);
    ASSERT_GE(listener, 0);
    EXPECT_NE(port, 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(address.sin_port), port);

    int second = -1;
    u16 secondPort = 0;
    EXPECT_EQ(startGdbListening(std::to_string(port).c_str(), false, &second, &secondPort),
              kGdbErrorBind);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(startGdbListening("70000", false, &second, &secondPort), kGdbErrorPort);

    EXPECT_FALSE(acceptGdbClient(listener, 0)) << "nobody is connecting yet";
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(acceptGdbClient(listener, 5000));
    EXPECT_GE(gdbRemoteSocket, 0);
    EXPECT_EQ(gdbListenSocket, listener);
    EXPECT_EQ(gdbInControl, 1);

    // The socket transport sends, receives and notices a peer that closed.
    installGdbSocketTransport();
    EXPECT_EQ(gdbSendFn(reinterpret_cast<const u8*>("+"), 1), 1);
    char got = 0;
    EXPECT_EQ(recv(client, &got, 1, 0), 1);
    EXPECT_EQ(got, '+');
    close(client);
    u8 buffer[8];
    EXPECT_EQ(gdbReceiveFn(buffer, sizeof buffer), 0);
    EXPECT_EQ(gdbSendFn(reinterpret_cast<const u8*>("$#00"), 4) == 4 &&
                  gdbSendFn(reinterpret_cast<const u8*>("$#00"), 4) == 4,
              false)
        << "a send to a closed peer fails without a signal";
    disconnectGdbClient();
    EXPECT_EQ(gdbRemoteSocket, -1);
    EXPECT_EQ(gdbListenSocket, -1);
    EXPECT_EQ(gdbInControl, 0);
    gdbSendFn = nullptr;
    gdbReceiveFn = nullptr;
    gdbCloseFn = nullptr;

    // Cancelling a wait closes the listener: the same port can be bound again at once.
    ASSERT_EQ(startGdbListening(std::to_string(port).c_str(), false, &listener, &port), 0);
    cancelGdbWaiting(&listener);
    EXPECT_EQ(listener, -1);
    ASSERT_EQ(startGdbListening(std::to_string(port).c_str(), false, &listener, &port), 0);
    cancelGdbWaiting(&listener);
}

} // namespace
