// The script host against the loaded machine: life cycle, hooks, tables, the overlay and the
// random numbers, through scripts as a user writes them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gb_fixture.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu/execute_loops.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "gba_fixture.h"
#include "services/lua/lua_api.h"
#include "services/lua/lua_gui.h"
#include "services/lua/lua_host.h"
#include "services/lua/sfmt.h"
#include "services/memory_hooks.h"
#include "services/system.h"

namespace {

// The front-end callbacks are free functions with no fixture to store into, so what they record
// lives here and is reset in SetUp.
std::string output;     // what the script window received
int answersAsked = 0;   // runaway questions
bool killAnswer = true; // the user's answer to them

// Text accumulates across calls, so a test that checks one step clears output first or goes
// through eval, which does so itself.
void captureOutput(void*, const char* text) {
    output += text;
}

bool answer(const char*, const char*) {
    ++answersAsked;
    return killAnswer;
}

// The handle is just the address of output; captureOutput ignores its first argument and appends
// to the global directly.
void* scriptWindow() {
    return &output;
}

// The process id keeps test processes running side by side apart, and the counter keeps the
// scripts of one process apart. The file is closed before the path is returned, so the text is
// flushed by the time the host opens it.
std::string writeScript(const std::string& text) {
    static int count = 0;
    const std::string path = ::testing::TempDir() + "zub_lua_" + std::to_string(getpid()) + "_" +
                             std::to_string(count++) + ".lua";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

// Prepares a GBA machine whose script front end is replaced by the callbacks above. A test starts
// a script with run, advances the machine with frames and inspects the script's globals with eval,
// which needs a live luaState. Set-up goes from the machine to the front end, and tear-down goes
// the other way.
class LuaTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        romLoaded = 1;
        machineKind = 0;
        output.clear();
        answersAsked = 0;
        killAnswer = true;
        // A fresh structure also drops callbacks that a single test installed, such as
        // makeTempFile.
        luaFrontEnd = LuaFrontEnd{};
        luaFrontEnd.windowOutput = captureOutput;
        luaFrontEnd.openScriptWindow = scriptWindow;
        luaFrontEnd.askYesNo = answer;
    }
    void TearDown() override {
        // The script is stopped while the callbacks and the machine it uses are still in place.
        stopLuaScript();
        luaFrontEnd = LuaFrontEnd{};
        romLoaded = 0;
        GbaMachineTest::TearDown();
    }
    // The temporary path string lives until the full expression ends, so the pointer stays valid
    // during the start. True means the script was loaded and started, not that it ran without
    // error: a script killed by the runaway guard during the start still gives true.
    bool run(const std::string& script) { return startLuaScript(writeScript(script).c_str()); }
    // Runs a chunk on the running script's state and returns its printed output.
    std::string eval(const std::string& chunk) {
        // Clearing first makes the result hold this chunk's text alone. If the chunk fails, its
        // error message follows whatever it had already printed, so tests can search the result
        // for either.
        output.clear();
        lua_State* s = luaState;
        if (luaL_dostring(s, chunk.c_str()) != 0) {
            output += lua_tostring(s, -1);
            // Popping the message keeps the stack of the running script balanced across many
            // evals.
            lua_pop(s, 1);
        }
        return output;
    }
    // One runFrame call advances one frame, which is why a registerafter counter reads 2 after
    // frames(2).
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
};

TEST(Sfmt, MatchesTheReferenceGeneratorSeededWith1234) {
    seedSfmt(1234);
    const u32 expected[10] = {3440181298u, 1564997079u, 1510669302u, 2930277156u, 1452439940u,
                              3796268453u, 423124208u,  2143818589u, 3827219408u, 2987036003u};
    for (u32 e : expected)
        EXPECT_EQ(nextSfmtWord(), e);
    // The 625th word comes from a regenerated state.
    for (int i = 10; i < 624; ++i)
        nextSfmtWord();
    // Ten words were compared and 614 skipped, so the index stands at 624, the end of the block.
    // The next draw regenerates the block, takes its first word and leaves the index at 1.
    EXPECT_EQ(sfmtIndex, 624);
    nextSfmtWord();
    EXPECT_EQ(sfmtIndex, 1);
}

// Seeding with 5 in two separate scripts must give the same three numbers. The first script keeps
// them in a global so that eval can print them after the script has ended.
TEST_F(LuaTest, MathRandomFollowsTheScriptGenerator) {
    ASSERT_TRUE(
        run("math.randomseed(5) a = {math.random(100), math.random(100), math.random(100)}"));
    const std::string first = eval("print(a[1], a[2], a[3])");
    output.clear();
    ASSERT_TRUE(
        run("math.randomseed(5) print(math.random(100), math.random(100), math.random(100))"));
    EXPECT_EQ(output, first);
    EXPECT_EQ(eval("print(math.random(3, 3))"), "3\n");
    EXPECT_NE(eval("math.random(0)").find("interval is empty"), std::string::npos);
    EXPECT_NE(eval("math.random(5, 4)").find("interval is empty"), std::string::npos);
    EXPECT_NE(eval("math.random(1, 2, 3)").find("wrong number of arguments"), std::string::npos);
    // Seeding twice with 77 lets the test draw the word itself and then have math.random draw the
    // same one. The word is scaled to a fraction below 1, then to 1 to 10: a fraction of 0.37
    // gives int(3.7) + 1 = 4.
    seedSfmt(77);
    const double r = nextSfmtWord() * (1.0 / 4294967296.0);
    seedSfmt(77);
    char expect[64];
    // The format %.14g is the one Lua's print uses for numbers, so the strings can be compared
    // directly.
    std::snprintf(expect, sizeof expect, "%.14g\n", double(int(r * 10)) + 1);
    EXPECT_EQ(eval("print(math.random(10))"), expect);
}

TEST(HookRegions, TiersGatherAddressesAsDescribed) {
    struct Case {
        std::vector<u32> addresses;
        // Address 0x100 ends at 0x101. From there to 0x1101 is a gap of 0x1000, which the near
        // tier still joins; to 0x1102 it is 0x1001, which splits it. The exact tier joins only
        // touching addresses, so 0x100 to 0x102 form one region. The last case is unsorted and
        // shows that the top and bottom of the address space are not joined.
        u32 nearCount, exactCount;
    } cases[] = {
        {{0x100, 0x1101}, 1, 2},
        {{0x100, 0x1102}, 2, 2},
        {{0x100, 0x101, 0x102}, 1, 1},
        {{0xFFFFFFFF, 0x10}, 2, 2},
    };
    for (Case& c : cases) {
        HookRegionSet set{};
        buildHookRegionTiers(set, c.addresses.data(), u32(c.addresses.size()));
        EXPECT_EQ(set.span.count, 1u);
        EXPECT_EQ(set.near.count, c.nearCount);
        EXPECT_EQ(set.exact.count, c.exactCount);
        // The local set owns its three arrays, so the test frees them; the global set used below
        // is released by clearMemoryHookRegions.
        std::free(set.span.items);
        std::free(set.near.items);
        std::free(set.exact.items);
    }
    // The top address ends its island at 2^32 and is covered.
    u32 top[] = {0xFFFFFFFF};
    buildHookRegionTiers(memoryHookRegions[MEMHOOK_WRITE], top, 1);
    // The end is exclusive and held in 64 bits; in 32 bits the end after 0xFFFFFFFF would wrap to
    // 0 and the region would look empty.
    EXPECT_EQ(memoryHookRegions[MEMHOOK_WRITE].exact.items[0].end, u64(1) << 32);
    EXPECT_TRUE(memoryHookCovers(0xFFFFFFFF, 1, MEMHOOK_WRITE));
    // Four bytes from 0xFFFFFFFC reach the hooked top byte, while the single byte at 0xFFFFFFFE in
    // the next check stops just short of it.
    EXPECT_TRUE(memoryHookCovers(0xFFFFFFFC, 4, MEMHOOK_WRITE));
    EXPECT_FALSE(memoryHookCovers(0xFFFFFFFE, 1, MEMHOOK_WRITE));
    EXPECT_FALSE(memoryHookCovers(0xFFFFFFFF, 1, MEMHOOK_READ));
    clearMemoryHookRegions();
    EXPECT_EQ(memoryHooksActive, 0);
}

TEST_F(LuaTest, WriteHooksSeeTheAccessNotTheHookedAddress) {
    // The hooks at 0x103, 0x100 and 0x102 are registered out of address order, so that a write
    // across all three shows which one is chosen.
    ASSERT_TRUE(run(R"(
        calls = {}
        function log(name) return function(a, s) calls[#calls + 1] = name .. string.format(":%X:%d", a, s) end end
        memory.registerwrite(0x03000200, 4, log("w"))
        memory.registerwrite(0x03000103, log("hi"))
        memory.registerwrite(0x03000100, log("f"))
        memory.registerwrite(0x03000102, log("g"))
        memory.registerread(0x030000FC, -4, log("r"))
    )"));
    // Hooks are counted per address, not per registration: two ranges of four and three single
    // addresses make 11.
    EXPECT_EQ(luaHookedAddressCount, 4 + 1 + 1 + 1 + 4);
    eval("memory.writebyte(0x03000202, 1) memory.writedword(0x03000100, 5) "
         "memory.writebyte(0x03000300, 1) memory.writeword(0x030000FF, 1)");
    // The four-byte write at 0x03000100 touches three hooks but calls only f, the one at the
    // lowest address. The write at 0x03000300 meets no hook. The two-byte write at 0x030000FF
    // reaches f through its second byte and reports its own start and size.
    EXPECT_EQ(eval("print(table.concat(calls, ' '))"), "w:3000202:1 f:3000100:4 f:30000FF:2\n");
    // A read hook registered with a negative size covers the addresses below it.
    EXPECT_TRUE(memoryHookCovers(0x030000F8, 1, MEMHOOK_READ));
    EXPECT_TRUE(memoryHookCovers(0x030000FB, 1, MEMHOOK_READ));
    EXPECT_FALSE(memoryHookCovers(0x030000FC, 1, MEMHOOK_READ));
    // Registering again replaces; nil removes exactly the hooked addresses of the range.
    eval("memory.registerwrite(0x03000200, 4, log('w2'))");
    // The new function takes over the same four addresses, so the count stays at 11.
    EXPECT_EQ(luaHookedAddressCount, 11);
    eval("memory.registerwrite(0x030001FF, 3, nil)");
    // The range 0x030001FF to 0x03000201 contains two hooked addresses, 0x200 and 0x201, so 11
    // falls to 9.
    EXPECT_EQ(luaHookedAddressCount, 9);
    EXPECT_NE(eval("memory.registerwrite(0, 0x2000000, print)").find("too large"),
              std::string::npos);
    // "sub" hooks are kept apart and never reported by the machines.
    eval("memory.registerwrite(0x03000400, 'sub', print)");
    // The two kinds have separate regions, so a sub hook must not make ordinary writes to that
    // address look covered.
    EXPECT_TRUE(memoryHookCovers(0x03000400, 1, MEMHOOK_WRITE_SUB));
    EXPECT_FALSE(memoryHookCovers(0x03000400, 1, MEMHOOK_WRITE));
    stopLuaScript();
    EXPECT_EQ(luaHookedAddressCount, 0);
    EXPECT_EQ(memoryHooksActive, 0);
}

TEST_F(LuaTest, MachineAccessesReachReadWriteAndExecHooks) {
    loadProgramFile("busy_machine.gba");
    romLoaded = 1;
    ASSERT_TRUE(run(R"(
        exec, reads, writes = 0, 0, 0
        memory.registerexec(0x08000000, function(a, s) exec = exec + 1 lastexec = s end)
        memory.registerwrite(0x03000000, 0x8000, function(a, s) writes = writes + 1 end)
        memory.registerread(0x08000000, 0x1000, function(a, s) reads = reads + 1 end)
    )"));
    frames(3);
    // The instruction at the start of the ROM runs once in the three frames and is reported with
    // size 4, an ARM opcode. Reads and writes are only compared with 0, as their totals depend on
    // what the program does.
    const std::string counts = eval("print(exec, lastexec, reads > 0, writes > 0)");
    EXPECT_EQ(counts, "1\t4\ttrue\ttrue\n");
}

TEST_F(LuaTest, ThumbLiteralLoadsReachReadHooks) {
    loadProgramFile("busy_machine.gba");
    romLoaded = 1;
    // The literal pool word of the Thumb loop's `ldr r1, =0x02010000`, the only such word.
    u32 literal = 0;
    // Zero can stand for not found because a match is always 0x08000000 or higher. The scan goes
    // word by word, since literal pool words are word aligned, and stops at the first match.
    for (u32 a = 0; a + 4 <= 0x4000 && !literal; a += 4)
        if (readLe32(romBuffer + a) == 0x02010000) literal = 0x08000000 + a;
    ASSERT_NE(literal, 0u);
    ASSERT_TRUE(run("hits = {} memory.registerread(" + std::to_string(literal) +
                    ", 4, function(a, s) hits[#hits + 1] = string.format('%X:%d', a, s) end)"));
    frames(2);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%X:4\n", literal);
    // The hook must report the address of the pool word and a size of 4, as the load reads a whole
    // word.
    EXPECT_EQ(eval("print(hits[1])"), expected);
}

TEST_F(LuaTest, LifeCycleCallbacksAndErrors) {
    // A script that never yields ends inside the start; what it registered keeps running.
    ASSERT_TRUE(run("n = 0 emu.registerafter(function() n = n + 1 end) print(1, 'a') print()"));
    EXPECT_EQ(output, "1\ta\n\n");
    // The chunk has ended, so there is nothing to resume, yet the state and the callback stay
    // alive for the frames below.
    EXPECT_FALSE(luaScriptResumable);
    frames(2);
    EXPECT_EQ(eval("print(n)"), "2\n");
    // Registering returns the callback that was there before: nil the first time, then print when
    // nil replaces it.
    EXPECT_EQ(eval("print(emu.registerbefore(print) == nil, emu.registerbefore(nil) == print)"),
              "true\ttrue\n");

    // frameadvance from a callback: reported, and the script stops.
    ASSERT_TRUE(run("emu.registerafter(function() emu.frameadvance() end) "
                    "while true do emu.frameadvance() end"));
    // The main chunk is waiting in its own frameadvance, so the failing call can come only from
    // the callback.
    frames(1);
    EXPECT_NE(output.find("can't call zub.frameadvance() from here"), std::string::npos) << output;
    EXPECT_EQ(luaState, nullptr);

    // An error in the main chunk is reported with the script's line; callbacks stay.
    output.clear();
    ASSERT_TRUE(run(
        "emu.registerafter(function() m = (m or 0) + 1 end)\nemu.frameadvance()\nerror('boom')"));
    frames(2);
    EXPECT_NE(output.find(":3: boom"), std::string::npos) << output;
    // The error comes when the first frame resumes the chunk; a count of 2 shows that the callback
    // ran in both frames.
    EXPECT_EQ(eval("print(m)"), "2\n");

    // A load error fails the start and leaves the text with the window.
    output.clear();
    EXPECT_FALSE(run("this is not lua"));
    EXPECT_FALSE(output.empty());
}

TEST_F(LuaTest, TheRunawayGuardAsksOnceAndKillsOrStopsAsking) {
    // The endless loop runs inside the start itself, so run returns only because the guard ends
    // the loop.
    ASSERT_TRUE(run("while true do end"));
    EXPECT_EQ(answersAsked, 1);
    EXPECT_NE(output.find("Killed by user request."), std::string::npos) << output;
    EXPECT_FALSE(luaScriptResumable);

    // With the answer No, the loop is long enough to trigger the question but finite, so the chunk
    // can still reach its last assignment. One question in total shows that the answer holds for
    // the rest of the run.
    killAnswer = false;
    answersAsked = 0;
    ASSERT_TRUE(run("for i = 1, 30000000 do end done = true"));
    EXPECT_EQ(answersAsked, 1);
    EXPECT_EQ(eval("print(done)"), "true\n");
}

// Every way into the script is watched: a callback, the gui function, a memory hook, and a
// hook that loads a state which runs into the hook again within the same frame.
TEST_F(LuaTest, TheRunawayGuardWatchesEveryEntryIntoTheScript) {
    loadProgramFile("busy_machine.gba");
    romLoaded = 1;
    // savestate.create needs a file name from the front end. The size passed in bounds the copy
    // into the caller's buffer.
    luaFrontEnd.makeTempFile = [](const char* prefix, char* path, int size) {
        const std::string p =
            ::testing::TempDir() + prefix + std::to_string(getpid()) + "_guard.sgm";
        std::snprintf(path, size_t(size), "%s", p.c_str());
        return true;
    };
    // In the last case no single call runs long. Each load takes the machine back to before the
    // write that triggers the hook, so the write happens again and the frame would not finish
    // without the guard.
    const struct {
        const char* script;
        bool stops; // a failing gui function is only dropped
    } cases[] = {
        {"emu.registerafter(function() while true do end end)", true},
        {"emu.registerbefore(function() while true do end end)", true},
        {"gui.register(function() while true do end end)", false},
        {"memory.registerwrite(0x03000000, 4, function() while true do end end)", true},
        {"s = savestate.create() savestate.save(s) "
         "memory.registerwrite(0x03000000, 4, function() savestate.load(s) end)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        answersAsked = 0;
        output.clear();
        ASSERT_TRUE(run(c.script));
        frames(1);
        // This gives the gui.register case its way into the script; the other cases register no
        // drawing function.
        renderLuaGui(nullptr, 0, 0, 0);
        EXPECT_EQ(answersAsked, 1);
        EXPECT_NE(output.find("Killed by user request."), std::string::npos) << output;
        EXPECT_EQ(luaState == nullptr, c.stops);
        // The gui case leaves its script alive, so it is stopped here before the next case starts.
        stopLuaScript();
    }
    // Answered No, the guard lets every entry run on.
    killAnswer = false;
    answersAsked = 0;
    // The callback loops in both frames but the question comes once, so a No outlasts the call in
    // which it was given.
    ASSERT_TRUE(run("emu.registerafter(function() for i = 1, 30000000 do end done = true end)"));
    frames(2);
    EXPECT_EQ(answersAsked, 1);
    EXPECT_EQ(eval("print(done)"), "true\n");
}

TEST_F(LuaTest, BitToHexTakesAnyDigitCount) {
    ASSERT_TRUE(run(""));
    // The count -2147483648 has no positive counterpart in a 32-bit int, so its magnitude cannot
    // be had by plain negation. Both extremes must end up at the limit of eight digits.
    EXPECT_EQ(eval("print(bit.tohex(1, -2147483648), bit.tohex(1, 2147483648))"),
              "00000001\t00000001\n");
    // A negative count selects capitals and its magnitude is the digit count, so -2 turns 255 into
    // FF. Counts beyond 8 are cut to 8, which is also the default.
    EXPECT_EQ(eval("print(bit.tohex(255, -2), bit.tohex(255, 100), bit.tohex(255), "
                   "bit.tohex(-1, -9))"),
              "FF\t000000ff\t000000ff\tFFFFFFFF\n");
    EXPECT_NE(eval("bit.tohex(1, {})").find("number expected"), std::string::npos);
}

TEST_F(LuaTest, AStopFromAHookWaitsForTheScriptsCallToReturn) {
    // The hook fails while the chunk is still inside writebyte. Closing the state at that point
    // would destroy the stack that the call has to return to, so the stop takes effect once the
    // chunk is left.
    ASSERT_TRUE(run("memory.registerwrite(0x03000000, function() error('hook failed') end)\n"
                    "emu.frameadvance()\n"
                    "memory.writebyte(0x03000000, 1)\n"
                    "after = true\n"
                    "emu.frameadvance()\n"));
    frames(1); // resumes the chunk: the hook fails inside writebyte
    EXPECT_NE(output.find("hook failed"), std::string::npos) << output;
    EXPECT_EQ(luaState, nullptr);
    EXPECT_EQ(memoryHooksActive, 0);
    // A further frame must run normally with no script and no hooks left.
    frames(1);
}

TEST_F(LuaTest, MemoryTablesReadTheBackingMemory) {
    ASSERT_TRUE(run(""));
    // The bytes are little-endian, so the word is 0xF2345678, which is 4063516280 unsigned and
    // -231451016 signed. The upper halfword 0xF234 reads as -3532 and the top byte 0xF2 as -14.
    wramBuffer[0x10] = 0x78, wramBuffer[0x11] = 0x56, wramBuffer[0x12] = 0x34,
    wramBuffer[0x13] = 0xF2;
    EXPECT_EQ(eval("print(memory.readdword(0x02000010), memory.readdwordsigned(0x02000010))"),
              "4063516280\t-231451016\n");
    EXPECT_EQ(eval("print(memory.readbytesigned(0x02000013), memory.readwordsigned(0x02000012))"),
              "-14\t-3532\n");
    wramBuffer[0x3FFFF] = 0xAB;
    // A word at the end of work RAM wraps inside the block instead of reading past it.
    EXPECT_EQ(eval("print(memory.readword(0x0203FFFF))"),
              std::to_string(0xAB | (wramBuffer[0] << 8)) + "\n");
    // A negative length reads the bytes below the address in rising order: 0x10 and 0x11, which
    // hold 0x78 = 120 and 0x56 = 86.
    EXPECT_EQ(eval("t = memory.readbyterange(0x02000012, -2) print(#t, t[1], t[2])"),
              "2\t120\t86\n");
    EXPECT_NE(eval("memory.readbyterange(0, 0x7FFFFFFF)").find("too large"), std::string::npos);
    // Unbacked pages read 0 and writes there change nothing.
    EXPECT_EQ(eval("memory.writedword(0x01000000, -1) print(memory.readdword(0x01000000))"), "0\n");
    // Register names match in either case, and an unknown name in the next check gives nil rather
    // than an error.
    EXPECT_EQ(eval("memory.setregister('R3', 0x12345678) print(memory.getregister('r3'))"),
              "305419896\n");
    EXPECT_EQ(eval("print(memory.getregister('nope'), memory.gbromreadbyte(0x134))"), "nil\tnil\n");
    // With no ROM loaded the read must give 0 although the buffer still holds the bytes written
    // above.
    romLoaded = 0;
    EXPECT_EQ(eval("print(memory.readdword(0x02000010))"), "0\n");
    romLoaded = 1;
    // Joypad overrides last one frame and name only the buttons given.
    eval("joypad.set(1, {A = true, up = 1, B = false})");
    EXPECT_TRUE(isLuaJoypadOverridden(0));
    // Script port 1 is index 0 here. A is bit 0 and up is bit 6, which makes 0x41; B = false adds
    // no bit.
    EXPECT_EQ(getLuaJoypadValue(0), 0x41u);
    EXPECT_FALSE(isLuaJoypadOverridden(1));
    // Resuming is the per-frame step that drops the override, so no machine frame has to run.
    resumeLuaScript();
    EXPECT_FALSE(isLuaJoypadOverridden(0));
    EXPECT_NE(eval("joypad.set(5, {})").find("Invalid output port (valid range 0-4, specified 5)"),
              std::string::npos);
    // A bit number of 32 lies outside the word and adds nothing, while bits 0 and 3 give 1 + 8 =
    // 9.
    EXPECT_EQ(eval("print(BIT(32), BIT(0, 3), copytable(nil))"), "0\t9\tnil\n");
}

// A script's write of an odd pc is aligned to the state's opcode size, and the Thumb loop then
// fetches and runs exactly what the even write gives: registers, pc, pipeline and ticks.
TEST_F(LuaTest, AnOddPcWriteIsAlignedAndRunsAsTheEvenOne) {
    ASSERT_TRUE(run(""));
    // The defaulted comparison covers all the members, so a difference in the prefetched opcodes
    // or the tick count fails the test even when the registers agree.
    struct Outcome {
        u32 r0, r1, pc, r15, pipeline0, pipeline1;
        int ticks;
        bool operator==(const Outcome&) const = default;
    };
    // From 0x08000140: ADDS r0, #1 and ADD r1, pc (which reads r15) in turn.
    const auto runFrom = [&](u32 written) {
        // Each pass writes two Thumb opcodes, 0x3001 and then 0x4479, filling 0x08000100 to
        // 0x080001FF. The page map entry is picked by the top address byte, and its mask keeps the
        // offset inside the block.
        for (u32 a = 0x08000100; a < 0x08000200; a += 4) {
            const PageMapEntry& e = pageMap[a >> 24];
            writeLe16(e.base + (a & e.mask), 0x3001);
            writeLe16(e.base + ((a + 2) & e.mask), 0x4479);
        }
        // All the state the loop depends on is set again before each run, so the address written
        // is the one difference between the two outcomes.
        inArmState = 0;
        romPrefetchQueue = 0;
        armRegisterFile[0] = armRegisterFile[1] = 0;
        armPipelinePc = 0x08000100;
        armRegisterFile[15] = 0x08000102;
        // The pipeline is first filled from the old address; the script's write to r15 has to
        // replace both opcodes, or the slice would start with stale ones.
        armPipeline[0] = pageMapReadHalf(0x08000100);
        armPipeline[1] = pageMapReadHalf(0x08000102);
        eval("memory.setregister('r15', " + std::to_string(written) + ")");
        cpuHalted = 0;
        biosDelayTicks = 0;
        elapsedTicks = 0;
        // The slice runs until the ticks reach the next event, so 40 keeps it short and equal for
        // both runs.
        nextEventTicks = 40;
        thumbRunSlice();
        return Outcome{armRegisterFile[0], armRegisterFile[1], armPipelinePc, armRegisterFile[15],
                       armPipeline[0],     armPipeline[1],     elapsedTicks};
    };
    const Outcome even = runFrom(0x08000140);
    // A nonzero r1 proves that the ADD from pc ran; without it, two runs that did nothing would
    // also compare equal.
    EXPECT_NE(even.r1, 0u);
    EXPECT_TRUE(runFrom(0x08000141) == even);
    // In Thumb state one low bit is cleared, turning 0x141 into 0x140. In ARM state, below, two
    // are cleared, turning 0x143 into 0x140.
    eval("memory.setregister('r15', 0x08000141)");
    EXPECT_EQ(armRegisterFile[15], 0x08000140u);
    inArmState = 1;
    eval("memory.setregister('r15', 0x08000143)");
    EXPECT_EQ(armRegisterFile[15], 0x08000140u);
}

TEST_F(LuaTest, AnonymousStatesLiveInThePrivateFolderAndVanish) {
    loadProgramFile("busy_machine.gba");
    romLoaded = 1;
    std::string created;
    // The lambda below captures nothing, and a static pointer is something it can still use to
    // hand the chosen path back to the test.
    static std::string* createdPath = &created;
    luaFrontEnd.makeTempFile = [](const char* prefix, char* path, int size) {
        const std::string p = ::testing::TempDir() + prefix + std::to_string(getpid()) + ".sgm";
        std::snprintf(path, size_t(size), "%s", p.c_str());
        *createdPath = p;
        return true;
    };
    // The 7 is written between save and load, so equal values before and after show that the load
    // restored memory. The object is a global and outlives the chunk.
    ASSERT_TRUE(run("s = savestate.create() savestate.save(s) "
                    "before = memory.readdword(0x03000000) memory.writedword(0x03000000, 7) "
                    "savestate.load(s) after = memory.readdword(0x03000000)"));
    EXPECT_EQ(eval("print(before == after, getmetatable(s))"), "true\tzub Savestate\n");
    // The file exists for as long as the script holds the object. Dropping the last reference and
    // forcing a collection runs the object's finalizer, which removes the file.
    EXPECT_EQ(access(created.c_str(), F_OK), 0);
    eval("s = nil collectgarbage()");
    EXPECT_NE(access(created.c_str(), F_OK), 0);
    EXPECT_NE(eval("savestate.create(13)").find("invalid player's savestate 13"),
              std::string::npos);
    EXPECT_NE(eval("savestate.load({})").find("object not a savestate object"), std::string::npos);
}

// ---- The overlay ----------------------------------------------------------------------

class LuaGuiTest : public LuaTest {
protected:
    u32 overlay(int x, int y) {
        u32 v;
        // Copying the bytes avoids any assumption about alignment. The coordinates are not
        // checked, so callers must stay inside kGuiWidth by kGuiHeight.
        std::memcpy(&v, luaGuiOverlay + (y * kGuiWidth + x) * 4, 4);
        return v; // 0xAARRGGBB
    }
    std::vector<std::pair<int, int>> drawn() {
        std::vector<std::pair<int, int>> points;
        // Scanning row by row yields points ordered by y and then x, whatever order they were
        // drawn in; the comparisons below rely on this.
        for (int y = 0; y < kGuiHeight; ++y)
            for (int x = 0; x < kGuiWidth; ++x)
                if (overlay(x, y) >> 24) points.emplace_back(x, y);
        return points;
    }
    // Discarding before preparing gives an empty overlay, so the result shows this chunk's pixels
    // alone. A Lua error is not returned here; it shows up as missing points, with its text in
    // output.
    std::vector<std::pair<int, int>> draw(const std::string& chunk) {
        discardLuaGui();
        prepareLuaGuiOverlay();
        eval(chunk);
        return drawn();
    }
};

TEST_F(LuaGuiTest, LinesBoxesPixelsAndTextPlaceTheirPixels) {
    ASSERT_TRUE(run(""));
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(draw("gui.line(0, 0, 3, 1)"), (P{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(draw("gui.line(0, 0, 2, 2)"), (P{{0, 0}, {1, 1}, {2, 2}}));
    const P seven{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}};
    EXPECT_EQ(draw("gui.line(0, 0, 4, 2)"), seven);
    // Swapping the ends must touch the same pixels, so a line does not shift with its direction.
    EXPECT_EQ(draw("gui.line(4, 2, 0, 0)"), seven);
    // The final true leaves out the first pixel, so joined lines need not draw a shared point
    // twice.
    EXPECT_EQ(draw("gui.line(0, 0, 3, 0, 'white', true)"), (P{{1, 0}, {2, 0}, {3, 0}}));
    // Columns -1 and 256 fall just outside the overlay and are dropped, while (255, 238) is its
    // last pixel.
    EXPECT_EQ(draw("gui.pixel(-1, 0, 'red') gui.pixel(256, 0, 'red') gui.pixel(255, 238, 'red')"),
              (P{{255, 238}}));
    // Both corners belong to the box, so 10 to 11 each way makes 2 by 2 pixels.
    EXPECT_EQ(draw("gui.box(10, 10, 11, 11)").size(), 4u);
    draw("gui.box(10, 10, 12, 12, 'red', 'blue')");
    // The first colour fills the inside and the second draws the frame, so in a 3 by 3 box just
    // the centre is red.
    EXPECT_EQ(overlay(11, 11), 0xFFFF0000u);
    EXPECT_EQ(overlay(10, 10), 0xFF0000FFu);
    EXPECT_EQ(overlay(12, 11), 0xFF0000FFu);
    // Corners more than INT_MAX apart still frame and fill the box.
    draw("gui.box(-2147483648, -2147483648, 2147483647, 2147483647, 'red', 'blue')");
    EXPECT_EQ(overlay(5, 5), 0xFFFF0000u);
    // A far-off line is clipped away without walking it.
    EXPECT_TRUE(draw("gui.line(-2000000000, 5, -1000000000, 5)").empty());
    // Tab to the next eight-cell stop, newline back to the start column.
    const P a = draw("gui.text(0, 0, 'a', 'white', 'clear')");
    const P tabbed = draw("gui.text(0, 0, 'a\\tb', 'white', 'clear')");
    // Eight cells end at x = 32, so a cell is four pixels wide and b must land exactly there.
    const P b = draw("gui.text(32, 0, 'b', 'white', 'clear')");
    P both = a;
    both.insert(both.end(), b.begin(), b.end());
    // The joined list has all of a before all of b, so it is put back into the row order that
    // drawn returns.
    std::sort(both.begin(), both.end(), [](auto l, auto r) {
        return l.second != r.second ? l.second < r.second : l.first < r.first;
    });
    EXPECT_EQ(tabbed, both);
    const P lowered = draw("gui.text(4, 0, 'x\\ny', 'white', 'clear')");
    const P y8 = draw("gui.text(4, 8, 'y', 'white', 'clear')");
    // The text also contains the pixels of x, so y is looked for as a subset. std::includes needs
    // both lists sorted by the comparison it is given, which drawn already provides.
    EXPECT_TRUE(
        std::includes(lowered.begin(), lowered.end(), y8.begin(), y8.end(), [](auto l, auto r) {
            return l.second != r.second ? l.second < r.second : l.first < r.first;
        }));
    // Text at the edges stays inside the overlay.
    draw("gui.text(254, 235, 'WWW\\nWWW', 'red') gui.text(-3, -5, 'Edge', 'red')");
}

TEST_F(LuaGuiTest, ColoursOpacityAndBlending) {
    ASSERT_TRUE(run(""));
    EXPECT_EQ(eval("print(gui.parsecolor('#FF000080'))"), "255\t0\t0\t128\n");
    EXPECT_EQ(eval("print(gui.parsecolor('#FF0000'))"), "255\t0\t0\t255\n");
    // Missing digits count as zero: FFF is read as FF, F0 and 00, giving 255, 240, 0. Alpha stays
    // at 255 when it is not given.
    EXPECT_EQ(eval("print(gui.parsecolor('#FFF'))"), "255\t240\t0\t255\n");
    EXPECT_EQ(eval("print(gui.parsecolor('CHARTREUSE'))"), "127\t255\t0\t255\n");
    EXPECT_EQ(eval("print(gui.parsecolor({1, 2, 3, 4}))"), "1\t2\t3\t4\n");
    // Components above 255 are clamped, missing colours are 0 and a missing alpha is 255.
    EXPECT_EQ(eval("print(gui.parsecolor({r = 300}))"), "255\t0\t0\t255\n");
    EXPECT_EQ(eval("local r, g, b, a = gui.parsecolor('random') print(a)"), "255\n");
    EXPECT_NE(eval("gui.parsecolor('mauve')").find("unknown colour mauve"), std::string::npos);
    EXPECT_NE(eval("gui.parsecolor(print)").find("invalid colour"), std::string::npos);
    draw("gui.opacity(0.5) gui.pixel(0, 0, 'white')");
    // Half of 255 is 127.5, which is cut down to 127.
    EXPECT_EQ(overlay(0, 0) >> 24, 127u);
    eval("gui.transparency(2)");
    EXPECT_EQ(luaGuiOpacity, 127);
    // Opacity outlasts a new overlay, so it is set back to full before the next checks.
    eval("gui.opacity(1)");
    draw("gui.pixel(0, 0, '#FFFFFF80')");
    EXPECT_EQ(overlay(0, 0), 0x80FFFFFFu);
    draw("gui.pixel(0, 0, 'white') gui.pixel(0, 0, '#00000080')");
    // Black at alpha 128 leaves 127/255 of the white below, which is 0x7F per channel; the opaque
    // pixel beneath keeps the alpha at 0xFF.
    EXPECT_EQ(overlay(0, 0), 0xFF7F7F7Fu);
    EXPECT_NE(eval("gui.popup('x', 'maybe')").find("invalid popup type \"maybe\""),
              std::string::npos);
}

// The composited screen of one drawing, as a hash, at a depth.
u32 compositeHash(int bits) {
    // The lookup has to match the depth before compositing, since it decides how colours are
    // packed into screen pixels.
    if (bits == 16)
        buildColorLookup(16, 11, 6, 0);
    else
        buildColorLookup(32, 19, 11, 3);
    std::memset(screenBuffer, 0, kGbaScreenBytes);
    // Compositing clears this flag. Callers put the overlay back with memcpy, which does not mark
    // it, so it is set by hand here.
    luaGuiDirty = 1;
    compositeLuaGuiOnScreen();
    return u32(crc32(0, screenBuffer, kGbaScreenBytes));
}

TEST_F(LuaGuiTest, CompositesOntoTheScreenAtEachDepth) {
    ASSERT_TRUE(run(""));
    discardLuaGui();
    prepareLuaGuiOverlay();
    eval("gui.pixel(0, 0, 'red')");
    buildColorLookup(16, 11, 6, 0);
    std::memset(screenBuffer, 0, kGbaScreenBytes);
    compositeLuaGuiOnScreen();
    u16 first;
    // The picture starts one row into the screen buffer, so the top left pixel lies one row stride
    // from the start.
    std::memcpy(&first, screenBuffer + screenRowStride(240), 2);
    // Full red is 31 in five bits, and 31 shifted left by 11 is 0xF800.
    EXPECT_EQ(first, 0xF800);
    EXPECT_FALSE(luaGuiDirty);

    // A scene of every primitive; the pictures were looked at when these were recorded.
    discardLuaGui();
    prepareLuaGuiOverlay();
    eval("gui.text(8, 8, 'Zub 0 / 0 (edit)', 'yellow') gui.box(20, 30, 90, 70, '#FF000080', "
         "'white') "
         "gui.line(0, 159, 239, 0, 'green') gui.pixel(239, 159, 'cyan') "
         "local img = string.char(255, 254, 0, 2, 0, 2, 1, 255, 255, 255, 255) .. "
         "string.rep(string.char(0, 0, 0, 255), 4) gui.gdoverlay(200, 100, img)");
    // A copy is kept so that each depth composites the same drawing, whatever the previous
    // composite left in the overlay.
    const std::vector<u8> overlayCopy(luaGuiOverlay, luaGuiOverlay + kGuiWidth * kGuiHeight * 4);
    // Setting the variable also saves a picture at both depths for viewing; the hashes are checked
    // either way.
    if (const char* dir = std::getenv("ZUB_LUA_GUI_DIR")) {
        for (int bits : {16, 32}) {
            std::memcpy(luaGuiOverlay, overlayCopy.data(), overlayCopy.size());
            compositeHash(bits);
            activeMachine.savePngScreenshot(
                (std::string(dir) + "/gui" + std::to_string(bits) + ".png").c_str());
        }
    }
    std::memcpy(luaGuiOverlay, overlayCopy.data(), overlayCopy.size());
    const u32 hash16 = compositeHash(16);
    std::memcpy(luaGuiOverlay, overlayCopy.data(), overlayCopy.size());
    const u32 hash32 = compositeHash(32);
    EXPECT_EQ(hash16, 0xe5be0e70u) << std::hex << hash16;
    EXPECT_EQ(hash32, 0xde0d17b9u) << std::hex << hash32;
    buildColorLookup(32, 19, 11, 3);
}

TEST_F(LuaGuiTest, GdImagesRoundTripAndBadOnesAreRefused) {
    ASSERT_TRUE(run(""));
    buildColorLookup(32, 19, 11, 3);
    u32* pixels = reinterpret_cast<u32*>(screenBuffer);
    // The 32-bit buffer has 241 pixels per row and one row above the picture, hence y + 1 and the
    // stride. Red carries the low five bits of x and blue those of y, so a pixel's colour tells
    // where it came from.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            pixels[(y + 1) * 241 + x] = u32((x & 31) << 19 | (y & 31) << 3);
    // The image is an 11-byte GD header followed by four bytes per pixel.
    EXPECT_EQ(eval("shot = gui.gdscreenshot() print(#shot)"),
              std::to_string(11 + 240 * 160 * 4) + "\n");
    // Five-bit values are widened by a factor of 8: column 5 gives red 40 and row 7 gives blue 56.
    EXPECT_EQ(eval("print(gui.getpixel(5, 7))"), "40\t0\t56\n");
    EXPECT_EQ(eval("print(gui.getpixel(240, 0))"), "0\t0\t0\n");
    draw("gui.gdoverlay(shot)");
    EXPECT_EQ(overlay(5, 7), 0xFF280038u);
    // The image is placed ten pixels off the left edge and starts at source column 5, so overlay
    // column 0 shows column 15, whose red is 15 * 8 = 0x78.
    draw("gui.gdoverlay(-10, 0, shot, 5, 0, 100, 10)");
    EXPECT_EQ(overlay(0, 0) & 0xFFFFFF, 0x780000u); // column 15
    EXPECT_NE(eval("gui.gdoverlay('xx')").find("bad image data"), std::string::npos);
    // The header claims 9 by 9 pixels but no pixel data follows, so the size has to be checked
    // against the string's length.
    EXPECT_NE(eval("gui.gdoverlay(string.char(255, 254, 0, 9, 0, 9, 1))").find("bad image data"),
              std::string::npos);
    // GD alpha 127 leaves the overlay alone; alpha 0 at opacity 0.5 blends at 127.
    const std::string tc = "string.char(255, 254, 0, 1, 0, 1, 1, 255, 255, 255, 255, ";
    EXPECT_TRUE(draw("gui.gdoverlay(" + tc + "127, 255, 0, 0))").empty());
    draw("gui.gdoverlay(0, 0, " + tc + "0, 255, 0, 0), 0.5)");
    // Half opacity gives alpha 127, and the colour is stored unweakened because nothing was drawn
    // beneath it.
    EXPECT_EQ(overlay(0, 0), 0x7FFF0000u);
}

} // namespace

namespace {

// The Game Boy's memory through scripts: the echo of work RAM, cartridge ROM reads, the
// CPU's registers and an exec hook the CPU reports per instruction.
class LuaGbTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        output.clear();
        luaFrontEnd = LuaFrontEnd{};
        luaFrontEnd.windowOutput = captureOutput;
        luaFrontEnd.openScriptWindow = scriptWindow;
    }
    void TearDown() override {
        // As in LuaTest, the script is stopped before its callbacks and machine go away.
        stopLuaScript();
        luaFrontEnd = LuaFrontEnd{};
        GbMachineTest::TearDown();
    }
    // Works like LuaTest's eval and needs a running script, since it uses luaState directly.
    std::string eval(const std::string& chunk) {
        output.clear();
        if (luaL_dostring(luaState, chunk.c_str()) != 0) {
            output += lua_tostring(luaState, -1);
            lua_pop(luaState, 1);
        }
        return output;
    }
};

TEST_F(LuaGbTest, EchoRomAndRegisters) {
    std::vector<u8> image = makeGbImage();
    image[0x134] = 0x5A, image[0x135] = 0xA5;
    ASSERT_TRUE(loadImage(image));
    ASSERT_TRUE(startLuaScript(writeScript("hits = 0 memory.registerexec(0x100, function(a, s) "
                                           "hits = hits + 1 size = s end)")
                                   .c_str()));
    eval("memory.writebyte(0xC000, 0x12) memory.writebyte(0xDFFF, 0x34)");
    // 0xE000 mirrors 0xC000 and reads 0x12. The word at 0xDFFF takes its low byte 0x34 from the
    // end of work RAM and its high byte 0x12 from the echo, which makes 0x1234.
    EXPECT_EQ(eval("print(memory.readbyte(0xE000), memory.readword(0xDFFF))"),
              std::to_string(0x12) + "\t" + std::to_string(0x1234) + "\n");
    EXPECT_EQ(eval("print(memory.gbromreadword(0x134), memory.gbromreadbytesigned(0x135))"),
              std::to_string(0xA55A) + "\t" + std::to_string(s8(0xA5)) + "\n");
    // Register a is the upper half of af, so af is at least 0x7F00 whatever the flags hold.
    EXPECT_EQ(eval("memory.setregister('a', 0x7F) print(memory.getregister('A'), "
                   "memory.getregister('af') >= 0x7F00)"),
              "127\ttrue\n");
    // A write hook that removes a wide range of hooks costs what the table holds, not one
    // table operation per address of the range.
    eval("writes = 0 memory.registerwrite(0xC000, function() writes = writes + 1 "
         "memory.registerwrite(0x10000, 0xFF0000, nil) end)");
    // The range removed inside the hook starts at 0x10000 and misses 0xC000, so the hook survives
    // its own call and counts all 2000 writes.
    EXPECT_EQ(eval("for i = 1, 2000 do memory.writebyte(0xC000, i) end print(writes)"), "2000\n");
    // What remains is the exec hook at 0x100 and the write hook at 0xC000. Removing write hooks
    // over the wide range below leaves the exec hook alone.
    EXPECT_EQ(luaHookedAddressCount, 2);
    eval("memory.registerwrite(0xC000, 0x1000000, nil)");
    EXPECT_EQ(luaHookedAddressCount, 1);
    // JR -2 at 0x100 runs that instruction again and again: the hook sees every fetch.
    activeMachine.runFrame(activeMachine.ticksPerCall);
    EXPECT_EQ(eval("print(hits > 1000, size)"), "true\t1\n");
}

} // namespace
