// zub-headless: runs a cartridge image without a window, for tests and benchmarks.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/drivers/WaveRecorderFile.h"
#include "app/frame_services.h"
#include "app/open_game.h"
#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_printer.h"
#include "gb/gb_setup.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "headless_filter.h"
#include "headless_gdb.h"
#include "headless_lua.h"
#include "headless_movie.h"
#include "headless_options.h"
#include "headless_osd.h"
#include "headless_shell.h"
#include "services/cheats.h"
#include "services/lua/lua_host.h"
#include "services/movie/movie_engine.h"
#include "services/replacing_file.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

// Ignores case, so ".BMP" matches ".bmp". The size test comes first because the pointer would
// otherwise start before a short string.
bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The bytes the game sends over the link cable; nothing answers (0xFF comes back).
std::string serialBytes;

u8 recordSerialByte(u8 sent) {
    serialBytes.push_back(char(sent));
    return 0xFF;
}

// With --printer the printer answers; the bytes sent are still recorded for --serial.
u8 recordPrinterByte(u8 sent) {
    serialBytes.push_back(char(sent));
    return gbPrinterSerialByte(sent);
}

// The name of the n-th printed page: the given name, then "-2", "-3", ... before its
// extension.
std::string printerPagePath(const std::string& path, int page) {
    if (page <= 1) return path;
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot inside a folder name is no extension. Page 2 of "out.png" is "out-2.png", and page 2
    // of "out.d/page" is "out.d/page-2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

bool printerWriteFailed = false; // a printed page could not be written

// Opens the image and, for a Game Boy game, connects the serial device. It also runs again through
// reopenRom, so the hooks are set anew each time. The printer callback keeps a reference to
// options, which must therefore outlive the callback.
bool openRom(const HeadlessOptions& options) {
    const GameBios bios{options.bios.empty() ? nullptr : options.bios.c_str(),
                        !options.bios.empty()};
    GameSettings settings;
    settings.flashSize = options.flashSize;
    if (!openGameFile(options.rom.c_str(), bios, settings)) return false;
    // A BIOS file asked for on the command line must be the one that runs.
    if (machineKind == 0 && !options.bios.empty() && !biosFileInUse) return false;
    if (machineKind == 1) {
        gbSerialDevice = recordSerialByte;
        if (!options.printer.empty()) {
            gbSerialDevice = recordPrinterByte;
            headlessShell.onPrinterPage = [&options] {
                const std::string path =
                    printerPagePath(options.printer, headlessShell.printerPages);
                if (!gbPrinterWritePagePng(path.c_str())) {
                    std::fprintf(stderr, "zub-headless: cannot write %s\n", path.c_str());
                    printerWriteFailed = true;
                }
            };
        }
    }
    return true;
}

void printGbRegisters() {
    const struct {
        const char* name;
        unsigned value;
    } registers[] = {
        {"A", unsigned(gbCpuAF >> 8u)},
        {"F", unsigned(gbCpuAF & 0xFFu)},
        {"B", unsigned(gbCpuBC >> 8u)},
        {"C", unsigned(gbCpuBC & 0xFFu)},
        {"D", unsigned(gbCpuDE >> 8u)},
        {"E", unsigned(gbCpuDE & 0xFFu)},
        {"H", unsigned(gbCpuHL >> 8u)},
        {"L", unsigned(gbCpuHL & 0xFFu)},
        {"SP", gbCpuSP},
        {"PC", gbCpuPC},
    };
    for (const auto& r : registers)
        std::printf("%s=%X\n", r.name, r.value);
}

void printRegisters() {
    if (machineKind == 1) {
        printGbRegisters();
        return;
    }
    packCpsr();
    for (int i = 0; i < 16; i++)
        std::printf("r%d=%08X\n", i, armRegisterFile[i]);
    std::printf("cpsr=%08X\n", armRegisterFile[kRegCpsr]);
}

void printPeek(const PeekRange& peek) {
    std::printf(machineKind == 1 ? "%04X:" : "%08X:", peek.address);
    for (u32 i = 0; i < peek.length; i++) {
        const u32 address = peek.address + i;
        std::printf(" %02X",
                    machineKind == 1 ? gbPeekByte(u16(address)) : pageMapReadByte(address));
    }
    std::printf("\n");
}

// Adds one --cheat code by its form; false when it was refused.
bool addCheatOption(const std::string& code, bool gb) {
    // The CodeBreaker and GameShark Advance calls below give no result that is used here, so a
    // refusal shows as a new entry in the shell's error list.
    const size_t errors = headlessShell.errors.size();
    if (gb) {
        // A dash marks a Game Genie code; other Game Boy codes go to GameShark.
        if (code.find('-') != std::string::npos) return addGameGenieCode(code.c_str(), "");
        return addGbGameSharkCode(code.c_str(), "");
    }
    // GBA codes are told apart by shape. A colon after eight characters, as in "02000000:01", is a
    // raw cheat; eight characters, a space and four more, 13 in all, is a CodeBreaker code; the
    // rest are taken as GameShark Advance or, with the "ar:" prefix, Action Replay.
    if (code.size() > 8 && code[8] == ':') return addGbaRawCheat(code.c_str(), "");
    if (code.size() == 13 && code[8] == ' ') {
        addCodeBreakerCode(code.c_str(), "");
    } else {
        const bool actionReplay = code.rfind("ar:", 0) == 0;
        std::string digits = code.substr(actionReplay ? 3 : 0);
        // Two groups of eight joined by a space are 17 characters; dropping the space leaves the
        // 16 digits in one piece.
        if (digits.size() == 17 && digits[8] == ' ') digits.erase(8, 1);
        addGameSharkAdvanceCode(digits.c_str(), "", actionReplay);
    }
    return headlessShell.errors.size() == errors;
}

// Loads the list first and then adds the single codes in command-line order, stopping at the first
// failure. It needs an open game, since the caller takes gb from machineKind.
bool applyCheatOptions(const HeadlessOptions& options, bool gb) {
    if (!options.cheatList.empty() && !(gb ? loadGbCheatList(options.cheatList.c_str())
                                           : loadGbaCheatList(options.cheatList.c_str()))) {
        std::fprintf(stderr, "zub-headless: cannot load %s\n", options.cheatList.c_str());
        return false;
    }
    for (const std::string& code : options.cheats) {
        if (!addCheatOption(code, gb)) {
            std::fprintf(stderr, "zub-headless: bad cheat code %s\n", code.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    std::string error;
    if (!parseHeadlessOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "zub-headless: %s\n%s", error.c_str(), headlessUsage());
        return 2;
    }
    // Checked before any game is opened, so a mistyped filter name ends at once with the usage
    // status 2 instead of failing after the whole run.
    if (!options.filter.empty() && !headlessFilterKnown(options.filter)) return 2;
    resetHeadlessShell();
    headlessShell.printErrors = true;
    buildColorLookup(32, 19, 11, 3);
    applyHeadlessStatusTextOptions(options);

    // The input callbacks capture this by reference, so they look up the keys held for the frame
    // now running. That is why it is declared out here and not in the loop.
    int frame = 0;
    headlessShell.joypad = [&](int controller) {
        return controller == 0 ? headlessMovieInput(heldControllerWord(options, frame)) : 0u;
    };
    activeFrameSkip = options.frameSkip;
    // Sound is captured before the frame is marked as ended, so the digest taken later finds this
    // frame's hash. The capture call is made even when nothing is hashed, because it also empties
    // the sound log.
    headlessShell.onFrameEnd = [&options] {
        // Only digests show the frame's sound: a plain run does not hash it.
        captureFrameSound(!options.frameDigests.empty() || !options.verifyDigests.empty() ||
                          keepingFrameDigests());
        noteFrameEnded();
    };
    headlessShell.reopenRom = [&options] {
        activeMachine.shutDown();
        return openRom(options);
    };
    std::FILE* digests = nullptr;
    std::vector<FrameDigest> expected;
    if (!options.verifyDigests.empty()) {
        std::FILE* f = std::fopen(options.verifyDigests.c_str(), "r");
        if (!f) {
            std::fprintf(stderr, "zub-headless: cannot read %s\n", options.verifyDigests.c_str());
            return 1;
        }
        char line[256];
        FrameDigest d;
        // Lines that do not parse as a digest are skipped. Entry n of expected is compared with
        // frame n, whatever frame number its line carries.
        while (std::fgets(line, sizeof line, f))
            if (parseFrameDigest(line, d)) expected.push_back(d);
        std::fclose(f);
        // Without a frame count on the command line, the run is as long as the list of expected
        // digests.
        if (!options.framesGiven) options.frames = int(expected.size());
    }
    // The runner stands in for a front end whose sound device opened.
    soundOutputOpen = 1;
    setSoundQuality(options.soundQuality);
    if (!openRom(options)) return 1;

    if (!startHeadlessMovie(options)) return 1;

    if (!options.battery.empty()) {
        // Only tests whether the file can be opened. A first run may name a battery file that does
        // not exist yet, and the end of the run writes it; a file that opens but does not load
        // ends the run.
        std::FILE* existing = std::fopen(options.battery.c_str(), "rb");
        if (existing) {
            std::fclose(existing);
            if (!activeMachine.loadBatteryFile(options.battery.c_str())) {
                std::fprintf(stderr, "zub-headless: cannot load %s\n", options.battery.c_str());
                return 1;
            }
        }
    }
    if (!options.loadState.empty() && !activeMachine.loadStateFile(options.loadState.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot load %s\n", options.loadState.c_str());
        return 1;
    }
    WaveRecorderFile wav;
    // Captured by reference in the sink, so one converter serves all blocks of the recording.
    SoundRateConverter wavRateConverter;
    if (!options.wav.empty()) {
        if (!wav.openWaveFile(options.wav.c_str())) {
            std::fprintf(stderr, "zub-headless: cannot create %s\n", options.wav.c_str());
            return 1;
        }
        // The quality setting divides the sample rate: 1 gives 44100 Hz and 2 gives 22050 Hz.
        wav.writeWaveFormat(pcmStereo16Format(u32(44100 / soundQuality)));
        // Every buffer handed to the driver is the start of soundOutputBuffer.
        soundRecordingActive = 1;
        // Written at the nominal rate in emulated time, as the window's driver plays it.
        headlessShell.soundSink = [&](const s16*, int byteCount) {
            wav.appendWaveData(convertSoundOutputBlock(wavRateConverter, byteCount));
        };
    }

    // The movie must have been started by now for its length to be known. A frame count given by
    // the user or a digest list to verify takes precedence.
    if (!options.playMovie.empty() && !options.framesGiven && options.verifyDigests.empty())
        options.frames = int(getMovieLength());
    if (!options.frameDigests.empty()) {
        // Recording with digests keeps them in memory until the end, since loading a state can
        // take the movie back to an earlier frame. This wraps the machine's state functions, so it
        // has to follow the opening of the game.
        if (!options.recordMovie.empty()) beginKeptFrameDigests();
        digests = std::fopen(options.frameDigests.c_str(), "w");
        if (!digests) {
            std::fprintf(stderr, "zub-headless: cannot create %s\n", options.frameDigests.c_str());
            return 1;
        }
    }
    int verifyStatus = 0;

    if (!options.lua.empty()) {
        // Scripts read the held keys directly, not through headlessMovieInput, so a script that
        // polls the joypad does not itself request a movie reset.
        installHeadlessLuaFrontEnd(options.rom, [&](int controller) {
            return controller == 0 ? heldControllerWord(options, frame) : 0u;
        });
        if (!startLuaScript(options.lua.c_str())) return 1;
    }

    // A negative port means no debugger was asked for; 0 is a valid request for a free port.
    if (options.gdbPort >= 0 && !waitForHeadlessDebugger(options.gdbPort)) return 1;

    const bool gb = machineKind == 1;
    if (!applyCheatOptions(options, gb)) return 1;
    u64* const tickCounter = gb ? &gbTotalTicks : &gbaTotalTicks;
    // Adds up the differences around each runFrame call, so the counter need not start at 0: going
    // from 500 to 800 adds 300.
    u64 ticks = 0;
    bool stopped = false;
    for (frame = 0; frame < options.frames; frame++) {
        // The debugger is served before each frame runs. When it has ended the run, frame still
        // equals the number of frames completed.
        if (!serveHeadlessDebugger()) break;
        const u64 before = *tickCounter;
        // Compared after the call to see whether this frame was drawn; the digest marks a skipped
        // frame as not drawn.
        const int shown = headlessShell.framesShown;
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) {
            if (debuggerTookBreakTrap()) {
                ticks += *tickCounter - before;
                frame--; // the frame goes on once the debugger resumes it
                continue;
            }
            // A breakpoint trap (GBA) or the stopping opcode (Game Boy) stopped the processor.
            ticks += *tickCounter - before;
            stopped = true;
            break;
        }
        ticks += *tickCounter - before;
        keepFrameDigest();
        if (digests || !expected.empty()) {
            const FrameDigest d = takeFrameDigest(u32(frame), headlessShell.framesShown != shown);
            // Kept digests are written in one go after the loop, because a loaded state may still
            // replace them.
            if (digests && !keepingFrameDigests())
                std::fprintf(digests, "%s\n", formatFrameDigest(d).c_str());
            // Frames past the end of the expected list run without a comparison.
            if (size_t(frame) < expected.size()) {
                const std::string differs = compareFrameDigests(expected[size_t(frame)], d);
                if (!differs.empty()) {
                    std::printf("frame %d differs: %s\n", frame, differs.c_str());
                    verifyStatus = 1;
                    // Leaving the loop skips its increment, so the frame just run is counted here:
                    // a difference in frame 9 ends with frames=10.
                    frame++;
                    break;
                }
            }
        }
        // Searches everything received so far, so a marker whose bytes arrive over several frames
        // is still found.
        if (!options.serialStop.empty() &&
            serialBytes.find(options.serialStop) != std::string::npos) {
            frame++;
            break;
        }
    }
    if (!expected.empty() && verifyStatus == 0) {
        // The run ended early. If it stopped during frame 40 of 100 expected, frames 0 to 39
        // matched and frame 40 is reported as missing.
        if (size_t(frame) < expected.size()) {
            std::printf("frame %d differs: missing\n", frame);
            verifyStatus = 1;
        } else {
            std::printf("verified %d frames\n", frame);
        }
    }
    if (digests && keepingFrameDigests() && !writeKeptFrameDigests(digests)) verifyStatus = 1;
    // Buffered lines may reach the disk only on closing, so a write error can first appear here.
    if (digests && std::fclose(digests) != 0) {
        std::fprintf(stderr, "zub-headless: error writing %s\n", options.frameDigests.c_str());
        verifyStatus = 1;
    }
    if (!options.quiet && stopped) {
        if (gb)
            std::printf("stopped at %04X\n", gbCpuPC);
        else
            std::printf("breakpoint at %08X\n", armPipelinePc);
    }
    // From here on a failure sets the status but does not end the run, so the remaining outputs
    // are still attempted.
    int status = printerWriteFailed ? 1 : verifyStatus;
    if (!options.serial.empty() &&
        !writeFileReplacing(options.serial.c_str(), serialBytes.data(), serialBytes.size())) {
        std::fprintf(stderr, "zub-headless: cannot write %s: %s\n", options.serial.c_str(),
                     std::strerror(errno));
        status = 1;
    }
    if (!options.screenshot.empty()) {
        // Painted before any of the three writers below reads the picture.
        paintHeadlessStatusTexts();
        // A filter takes precedence over the file name and writes a PNG. Otherwise a .bmp ending
        // selects BMP and any other name PNG.
        const bool ok = !options.filter.empty()
                            ? writeFilteredScreenshot(options.screenshot, options.filter, gb)
                        : endsWith(options.screenshot, ".bmp")
                            ? activeMachine.saveBmpScreenshot(options.screenshot.c_str())
                            : activeMachine.savePngScreenshot(options.screenshot.c_str());
        if (!ok) {
            std::fprintf(stderr, "zub-headless: cannot write %s\n", options.screenshot.c_str());
            status = 1;
        }
    }
    if (!options.saveState.empty() && !activeMachine.saveStateFile(options.saveState.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot write %s\n", options.saveState.c_str());
        status = 1;
    }
    if (!options.battery.empty() && !activeMachine.saveBatteryFile(options.battery.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot write %s\n", options.battery.c_str());
        status = 1;
    }
    if (options.showMessages)
        for (const auto& m : headlessShell.messages)
            std::printf("message: %s\n", m.second.c_str());
    if (options.printRegisters) printRegisters();
    for (const PeekRange& peek : options.peeks)
        printPeek(peek);
    // Printed even with --quiet: zub-gb-bench finds the "frames=" at the start of this line and
    // reads the count from it.
    std::printf("frames=%d ticks=%llu\n", frame, (unsigned long long)ticks);
    stopLuaScript();
    if (luaErrorCount != 0) {
        // The error itself went to standard error as the script raised it.
        std::fprintf(stderr, "zub-headless: the Lua script %s failed\n", options.lua.c_str());
        status = 1;
    }
    // A movie is complete on disk once stopped.
    stopMovie(true);
    // The sink refers to wav, so it stays usable while the machine shuts down and is removed
    // before the file is closed; no block can then be appended to a closed file.
    activeMachine.shutDown();
    headlessShell.soundSink = nullptr;
    if (!wav.closeWaveFileIfOpen()) {
        std::fprintf(stderr, "zub-headless: error writing %s\n", options.wav.c_str());
        return 1;
    }
    return status;
}
