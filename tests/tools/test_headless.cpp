/*
 * Runs the headless runner as a child process and checks its exit status, its printed text and the
 * files it leaves. The expected statuses are 0 for a good run, 1 for a file or script that failed
 * and 2 for a command line it does not accept. Scratch names carry the process id, so test
 * processes running side by side do not share files. The movie tests record a run with a digest
 * file, then replay the movie against those digests without the script that made it.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gba_fixture.h"
#include "test_helpers.h"

// No --frames is given: the breakpoint ends the run. The program adds 7 to 5, so r1 is 12 (0x0C),
// and the word at 0x02000000 shows the same value low byte first. The count of 0 frames means that
// the breakpoint came before the first frame was complete.
TEST(Headless, RunsAProgramToItsBreakpoint) {
    const HeadlessRun r =
        runHeadless(testProgramPath("breakpoint.gba") + " --print-registers --peek 0x02000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("r1=0000000C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("02000000: 0C 00 00 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames=0 "), std::string::npos) << r.out;
}

// The counter's bytes 57 02 00 00 are 0x257 = 599, one less than the 600 frames run.
TEST(Headless, RunsAHaltedVBlankLoopFor600Frames) {
    const HeadlessRun r =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 600 --quiet --peek 0x03000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frames=600 ticks="), std::string::npos) << r.out;
    // One interrupt per frame; the last frame's handler runs only in the next frame.
    EXPECT_NE(r.out.find("03000000: 57 02 00 00"), std::string::npos) << r.out;
}

TEST(Headless, BadImagesAndOptionsFail) {
    const HeadlessRun missing = runHeadless("/nonexistent/game.gba");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Error opening image /nonexistent/game.gba"), std::string::npos)
        << missing.out;
    // An option without its value and an unknown option are both usage errors, with a status of
    // their own apart from the missing image above.
    EXPECT_EQ(runHeadless("--frames").status, 2);
    EXPECT_EQ(runHeadless("--bogus x.gba").status, 2);
}

// Each output goes into a folder that does not exist, so it cannot be created. The run itself is
// in order, and the test shows that a lost output still turns the status into 1 and is named in a
// message. The two screenshot names cover both picture formats, and the serial case needs the Game
// Boy program.
TEST(Headless, OutputsThatCannotBeWrittenFailTheRun) {
    const std::string gba = testProgramPath("halt_loop.gba");
    const std::string gb = testProgramPath("cheat_counter.gb");
    const std::string missing = "/nonexistent/zub/";
    const struct {
        std::string arguments;
        std::string file;
    } cases[] = {
        {gba + " --frames 2 --screenshot " + missing + "shot.png", missing + "shot.png"},
        {gba + " --frames 2 --screenshot " + missing + "shot.bmp", missing + "shot.bmp"},
        {gb + " --frames 2 --serial " + missing + "serial.bin", missing + "serial.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HeadlessRun r = runHeadless(c.arguments + " --quiet");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("cannot write " + c.file), std::string::npos) << r.out;
    }
}

// One run of 110 frames is compared with a run of 50 that saves its state and battery and a run of
// 60 that loads them. The comparison takes the output up to "frames=", because the counts printed
// after it belong to each run alone.
TEST(Headless, StatesAndBatteryCarryARunAcross) {
    const std::string dir = ::testing::TempDir() + "zub" + std::to_string(getpid()) + "_";
    const std::string state = dir + "headless_states.sgm";
    const std::string battery = dir + "headless_states.sav";
    // A battery file left by an earlier run would be loaded by the first half but not by the whole
    // run, and the two could then differ.
    std::remove(battery.c_str());
    const std::string program = testProgramPath("busy_machine.gba");
    // Peeks at working RAM and at the backup memory, so both the state and the battery contents
    // are compared.
    const std::string peek = " --quiet --peek 0x03000000:16 --peek 0x0E000000:8";
    const HeadlessRun whole = runHeadless(program + " --frames 110" + peek);
    ASSERT_EQ(whole.status, 0) << whole.out;
    const HeadlessRun first =
        runHeadless(program + " --frames 50 --save-state " + state + " --battery " + battery);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(readFile(battery).size(), 65536u) << "a flash game writes 64 KB";
    const HeadlessRun rest = runHeadless(program + " --frames 60 --load-state " + state +
                                         " --battery " + battery + peek);
    ASSERT_EQ(rest.status, 0) << rest.out;
    // The peeked memory is the same whether the run was split or not.
    EXPECT_EQ(whole.out.substr(0, whole.out.find("frames=")),
              rest.out.substr(0, rest.out.find("frames=")));
    // A state file that does not exist fails the run instead of starting it from power-on.
    EXPECT_EQ(runHeadless(program + " --load-state " + dir + "missing.sgm").status, 1);
    std::remove(state.c_str());
    std::remove(battery.c_str());
}

namespace {

// An unreadable source reads as empty and leaves an empty copy, which the test then notices as a
// failed run. ASSERT_NE returns from here only, not from the calling test.
void copyFile(const std::string& from, const std::string& to) {
    const std::vector<u8> bytes = readFile(from);
    std::FILE* f = std::fopen(to.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

TEST(Headless, AppliesTheGamesIpsPatchAndSizesItsFlash) {
    const std::string dir = ::testing::TempDir() + "zub" + std::to_string(getpid()) + "_open";
    std::filesystem::create_directories(dir);
    copyFile(testProgramPath("breakpoint.gba"), dir + "/game.gba");
    // "mov r0, #5" becomes "mov r0, #9": r1 = r0 + 7.
    const u8 patch[] = {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 9, 'E', 'O', 'F'};
    // The patch is one IPS record between "PATCH" and "EOF": a three-byte offset of 0, a two-byte
    // length of 1 and the new byte 9. It replaces the first byte of the ROM, which holds the
    // immediate of the first instruction.
    std::FILE* f = std::fopen((dir + "/game.ips").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(patch, 1, sizeof patch, f);
    std::fclose(f);
    // The command line does not mention the patch: it is found beside the game by its name,
    // game.ips for game.gba. The result is 9 + 7 = 16, printed as 00000010, where the unpatched
    // program gives 0000000C.
    const HeadlessRun patched = runHeadless(dir + "/game.gba --print-registers");
    EXPECT_EQ(patched.status, 0) << patched.out;
    EXPECT_NE(patched.out.find("r1=00000010"), std::string::npos) << patched.out;

    // A flash game's battery at each flash size.
    for (const auto& [kb, bytes] : {std::pair{"", 65536u}, {"64", 65536u}, {"128", 131072u}}) {
        SCOPED_TRACE(kb);
        const std::string battery = dir + "/flash" + kb + ".sav";
        // The option is added only when kb has text. The sizes expected are 64 * 1024 = 65536 and
        // 128 * 1024 = 131072 bytes. Each case has a battery file of its own, so no run starts
        // from the file of another size.
        const std::string size = *kb ? std::string(" --flash-size ") + kb : "";
        const HeadlessRun r = runHeadless("--quiet --frames 30 --battery " + battery + size + " " +
                                          testProgramPath("busy_machine.gba"));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFile(battery).size(), bytes);
    }
    // 96 is not a size the option takes, so this is a usage error and not a failed run.
    EXPECT_EQ(runHeadless("--flash-size 96 " + dir + "/game.gba").status, 2);
    std::filesystem::remove_all(dir);
}

TEST(Headless, RunsALuaScriptWithTheEmulation) {
    const std::string dir = ::testing::TempDir() + "zub_lua" + std::to_string(getpid()) + "_";
    const std::string script = dir + "script.lua";
    std::FILE* f = std::fopen(script.c_str(), "w");
    // The script advances three frames, prints, advances once more and then raises an error on its
    // fourth line. That puts the error after frame 4 of 6, so a count of 6 at the end proves that
    // the emulation outlived the script.
    ASSERT_NE(f, nullptr);
    std::fputs("for i = 1, 3 do emu.frameadvance() end\n"
               "print('frame', emu.framecount(), memory.readbyte(0x08000000) ~= nil)\n"
               "emu.frameadvance()\n"
               "error('stopped here')\n",
               f);
    std::fclose(f);
    const HeadlessRun r =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 6 --lua " + script);
    // The run goes on to its end; the script's error makes it a failure.
    EXPECT_EQ(r.status, 1) << r.out;
    // Lua's print puts tabs between its values. The last one is true because the memory read
    // returned a value.
    EXPECT_NE(r.out.find("frame\t3\ttrue\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("script.lua:4: stopped here"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames=6 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the Lua script " + script + " failed"), std::string::npos) << r.out;
    // A recording counts the frames the same way (the script still ends in its error).
    const HeadlessRun recording =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 6 --lua " + script +
                    " --record " + dir + "count.zuf");
    EXPECT_EQ(recording.status, 1) << recording.out;
    EXPECT_NE(recording.out.find("frame\t3\ttrue\n"), std::string::npos) << recording.out;
    std::remove((dir + "count.zuf").c_str());
    // A script that does not exist also gives status 1, and the message has to name it.
    const HeadlessRun missing =
        runHeadless(testProgramPath("halt_loop.gba") + " --lua " + dir + "none.lua");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.lua"), std::string::npos) << missing.out;
    std::remove(script.c_str());
}

// A script's joypad.set is the input a movie records: the movie replays without the script.
TEST(Headless, AMovieRecordedWithAScriptReplaysWithoutIt) {
    const std::string rom = testRomPath("homebrew/gba/minicraft-gba/minicraft.gba");
    // An absent test ROM folder has already been reported by testRomPath, unless the environment
    // allows it. A folder that is there but lacks this game only skips.
    if (rom.empty() || readFile(rom).empty()) GTEST_SKIP() << "homebrew games missing";
    const std::string base = ::testing::TempDir() + "zub_lua_movie" + std::to_string(getpid());
    std::FILE* f = std::fopen((base + ".lua").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The input depends on the frame number alone: start is held for the first 2 of every 40
    // frames, A on every seventh and right from frame 201 on. Frame 0 therefore has both start and
    // A down. The endless loop keeps the script in control until the frame limit ends the run.
    std::fputs("while true do\n"
               "  local n = emu.framecount()\n"
               "  joypad.set(1, {start = n % 40 < 2, A = n % 7 == 0, right = n > 200})\n"
               "  emu.frameadvance()\n"
               "end\n",
               f);
    std::fclose(f);
    // Writes the movie and one digest file from the same 300 frames, as the reference for the
    // replay.
    const HeadlessRun recorded =
        runHeadless(rom + " --frames 300 --lua " + base + ".lua --record " + base +
                    ".zuf --frame-digests " + base + ".txt");
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    // No --lua here, so the input can come only from the movie. A frame whose input was not
    // recorded as the script set it would show as a digest mismatch.
    const HeadlessRun played =
        runHeadless(rom + " --play " + base + ".zuf --read-only --verify " + base + ".txt");
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find("verified 300 frames"), std::string::npos) << played.out;
    for (const char* s : {".lua", ".zuf", ".txt"})
        std::remove((base + s).c_str());
}

// A bot tries two inputs from a state at every step and keeps the better by loading the state
// saved at the end of the winning trial; the movie it records replays what the bot saw,
// whichever trial won. (The trials stay in the windows where a state loaded in the same
// process gives back its frame exactly: the GBA game's pending-interrupt delay and the Game
// Boy game's first sound frame are not all held by their states.)
TEST(Headless, ABotsMovieReplaysTheTrialsItKept) {
    // The upper-case words are placeholders filled in for each game. The score is a rolling hash
    // of memory, not a measure of play: it only has to make the winner vary, and a tie keeps the
    // first trial. The first trial starts where the step began, so only the second loads the start
    // state. The keys of a step's two trials lie three places apart in a list of nine and so
    // always differ: step 0 tries right (entry 4), then down (entry 7).
    const char* const script =
        "local start = savestate.create()\n"
        "local ends = {savestate.create(), savestate.create()}\n"
        "local keys = {{A = true}, {B = true}, {start = true}, {right = true},\n"
        "              {left = true}, {up = true}, {down = true}, {}, {select = true}}\n"
        "local function score()\n"
        "  local s = 0\n"
        "  for a = FROM, TO, STRIDE do s = (s * 31 + memory.readbyte(a)) % 1000003 end\n"
        "  return s\n"
        "end\n"
        "local kept = {0, 0}\n"
        "for i = 1, LEAD do emu.frameadvance() end\n"
        "for step = 0, STEPS - 1 do\n"
        "  savestate.save(start)\n"
        "  local best, bestScore\n"
        "  for t = 1, 2 do\n"
        "    if t == 2 then savestate.load(start) end\n"
        "    joypad.set(1, keys[(step * 7 + t * 3) % #keys + 1])\n"
        "    emu.frameadvance()\n"
        "    local s = score()\n"
        "    savestate.save(ends[t])\n"
        "    if not best or s > bestScore then best, bestScore = t, s end\n"
        "  end\n"
        "  savestate.load(ends[best])\n"
        "  kept[best] = kept[best] + 1\n"
        "end\n"
        "for i = 1, TAIL do emu.frameadvance() end\n"
        "print('kept', kept[1], kept[2], emu.framecount())\n";
    // Lead, steps and tail add up to 300 movie frames for both games: 0 + 150 + 150 and 40 + 260 +
    // 0. The score reads every eighth byte of the first range, 4096 in all, and each of the 127
    // bytes of the second. A tail of 0 ends the run right after the last winning state is loaded.
    const struct {
        const char* rom;
        const char* from;
        const char* to;
        int stride, lead, steps, tail;
    } games[] = {
        {"homebrew/gba/minicraft-gba/minicraft.gba", "0x03000000", "0x03007FFF", 8, 0, 150, 150},
        {"homebrew/gb/ucity/ucity.gbc", "0xFF80", "0xFFFE", 1, 40, 260, 0},
    };
    for (const auto& game : games) {
        SCOPED_TRACE(game.rom);
        const std::string rom = testRomPath(game.rom);
        if (rom.empty() || readFile(rom).empty()) GTEST_SKIP() << "homebrew games missing";
        const std::string base = ::testing::TempDir() + "zub_lua_bot" + std::to_string(getpid());
        std::string text = script;
        const std::pair<const char*, std::string> values[] = {
            {"FROM", game.from},
            {"TO", game.to},
            {"STRIDE", std::to_string(game.stride)},
            {"LEAD", std::to_string(game.lead)},
            {"STEPS", std::to_string(game.steps)},
            {"TAIL", std::to_string(game.tail)},
        };
        // Replaces the first match only, which is enough because each placeholder stands once in
        // the script. A second use of one would stay unfilled.
        for (const auto& [name, value] : values)
            text.replace(text.find(name), std::strlen(name), value);
        std::FILE* f = std::fopen((base + ".lua").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        // Every step runs two frames, one per trial, though only one stays in the movie. The
        // runner therefore needs 0 + 300 + 150 = 450 frames for the first game and 40 + 520 + 0 =
        // 560 for the second.
        const int runnerFrames = game.lead + 2 * game.steps + game.tail;
        const HeadlessRun bot =
            runHeadless(rom + " --frames " + std::to_string(runnerFrames) + " --lua " + base +
                        ".lua --record " + base + ".zuf --frame-digests " + base + ".txt");
        ASSERT_EQ(bot.status, 0) << bot.out;
        // Both trials won often enough for a wrongly kept input to show.
        unsigned first = 0, second = 0, frames = 0;
        // Finds the script's last line within the runner's other output. It is missing if the
        // script stopped early, for instance because the frame limit was too low for all its
        // trials.
        const size_t at = bot.out.find("kept\t");
        ASSERT_NE(at, std::string::npos) << bot.out;
        ASSERT_EQ(std::sscanf(bot.out.c_str() + at, "kept\t%u\t%u\t%u", &first, &second, &frames),
                  3);
        // If one trial nearly always won, a movie that kept the wrong input could still replay
        // correctly. More than 20 wins on each side rules that out.
        EXPECT_GT(first, 20u);
        EXPECT_GT(second, 20u);
        // Loading a state takes the count back to the frame it was saved at, so the discarded
        // trials leave no trace: 300, not the 450 or 560 frames that were run.
        EXPECT_EQ(frames, 300u) << "the frame count is the movie's";
        // The digests have to match the kept frames alone. Input or digests left over from a
        // losing trial would make the replay differ from them.
        const HeadlessRun played =
            runHeadless(rom + " --play " + base + ".zuf --read-only --verify " + base + ".txt");
        EXPECT_EQ(played.status, 0) << played.out;
        EXPECT_NE(played.out.find("verified 300 frames"), std::string::npos) << played.out;
        for (const char* s : {".lua", ".zuf", ".txt"})
            std::remove((base + s).c_str());
    }
}
