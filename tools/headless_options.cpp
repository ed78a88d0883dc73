/*
 * Turns the command line into a HeadlessOptions and later works out, from the stored hold ranges,
 * the controller word for a given frame. Parsing walks argv once: switches set a flag, options
 * with a value take the following argument, and numbers and ranges go through small strict helpers
 * before they are stored. The first problem ends the walk with a message in the caller's error
 * string. Rules that join two options are checked only after the walk, so the order of arguments
 * on the command line does not matter for them.
 */
#include "headless_options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts text only when the whole of it is one number. The value may already be overwritten when
// this returns false, so callers must use it only after success.
bool parseNumber(const char* text, long long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: "2048" and "0x800" give the same mask, while a
    // leading zero means octal, so "010" is 8.
    value = std::strtoll(text, &end, 0);
    // The end pointer must have reached the terminator: "12k" stops at the k and is refused, and
    // "abc" converts nothing and stops at its first letter.
    return end && *end == 0;
}

// Splits at the first dash and the first colon, so "10-20:0x800" gives first 10, last 20, mask
// 0x800. A negative first frame fails because the text before its dash is empty. The hold is
// written only on success.
bool parseHold(const char* text, HoldRange& hold) {
    // FIRST-LAST:MASK
    const char* dash = std::strchr(text, '-');
    const char* colon = std::strchr(text, ':');
    // The colon must come after the dash, otherwise the string built from dash + 1 up to colon
    // below would have a reversed range.
    if (!dash || !colon || colon < dash) return false;
    long long first, last, mask;
    const std::string a(text, dash), b(dash + 1, colon);
    if (!parseNumber(a.c_str(), first) || !parseNumber(b.c_str(), last) ||
        !parseNumber(colon + 1, mask) || first < 0 || last < first)
        return false;
    // A range of one frame, such as 5-5, is valid, since only last < first was refused.
    hold = {int(first), int(last), u32(mask)};
    return true;
}

// Reads ADDR:LEN, for example "0x2000000:16" for sixteen bytes. A length of zero passes, and so
// does exactly 0x100000 (1 MiB), the largest one accepted.
bool parsePeek(const char* text, PeekRange& peek) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    long long address, length;
    const std::string a(text, colon);
    if (!parseNumber(a.c_str(), address) || !parseNumber(colon + 1, length) || length < 0 ||
        length > 0x100000)
        return false;
    peek = {u32(address), u32(length)};
    return true;
}

} // namespace

// The adjacent literals join into one static string, so the caller must not free it. The defaults
// and limits quoted here are plain text: a change to the parser or to the HeadlessOptions defaults
// has to be repeated here by hand.
const char* headlessUsage() {
    return "usage: zub-headless [options] ROM\n"
           "  --frames N            frames to run (default 60)\n"
           "  --bios FILE           GBA BIOS image (else the built-in replacement)\n"
           "  --screenshot FILE     write the last frame (PNG, or BMP for .bmp)\n"
           "  --wav FILE            record the sound of the run (16-bit stereo WAV)\n"
           "  --sound-quality Q     sample-rate divisor 1, 2 or 4 (default 1: 44100 Hz)\n"
           "  --load-state FILE     load a save state before the run\n"
           "  --save-state FILE     write a save state after the run\n"
           "  --battery FILE        load the battery file (if present), write it at the end\n"
           "  --flash-size KB       GBA: flash of 64 or 128 KB for a game saving to flash\n"
           "  --hold FIRST-LAST:MASK hold a controller word over frames (repeatable)\n"
           "  --serial FILE         Game Boy: write the bytes sent over the serial port\n"
           "  --serial-stop TEXT    Game Boy: stop once the serial output contains TEXT\n"
           "  --printer FILE        Game Boy: a printer on the serial port; each printed page\n"
           "                        is written as a PNG (FILE, then FILE-2, FILE-3, ...)\n"
           "  --filter NAME         write the screenshot through an image filter (PNG; an\n"
           "                        unknown name lists the known ones)\n"
           "  --cheat CODE          add a cheat code before the run (repeatable): GBA\n"
           "                        XXXXXXXX:YY[YY[YYYY]], CodeBreaker \"XXXXXXXX YYYY\",\n"
           "                        GameShark Advance XXXXXXXXYYYYYYYY (\"ar:\" before it for\n"
           "                        Action Replay); Game Boy Game Genie ABC-DEF[-GHI] or\n"
           "                        GameShark TTVVLLHH\n"
           "  --cheat-list FILE     load a cheat list (.clt) before the run\n"
           "  --lua FILE            run a Lua script with the emulation (print goes to stdout)\n"
           "  --print-registers     print the processor registers at exit\n"
           "  --peek ADDR:LEN       print bytes read through the bus without side effects at exit\n"
           "  --quiet               print nothing but errors and the final line\n"
           "  --record FILE         record a power-on movie; input from --hold (0x800 resets)\n"
           "  --play FILE           play a movie from its start (runs its length by default)\n"
           "  --read-only           play the movie read-only\n"
           "  --frame-digests FILE  per frame: number, lag flag, screen, work RAM, sound hash\n"
           "  --verify FILE         play --play and compare with a digest file; reports the\n"
           "                        first frame that differs and which hash\n"
           "  --frame-skip N        frames skipped between drawn frames (default 0)\n"
           "  --movie-end N         at a movie's end: 0 stop, 1 restart, 2 append, 3 keep\n"
           "  --show-messages       print the screen messages\n"
           "  --show-frame-counter  the screenshot shows the frame counter line\n"
           "  --show-input          the screenshot shows the input display\n"
           "  --show-lag            the screenshot shows the frame counter with the lag count\n"
           "  --gdb PORT            GBA: wait for a GDB client on 127.0.0.1:PORT before running\n"
           "                        (0: a free port; the port bound is printed)\n";
}

// Options that are absent leave their fields untouched, so defaults come from the struct the
// caller passes in. Fields are filled as the walk proceeds, which leaves options partly set after
// a failure. Pass error in empty: the numeric branches keep text already in it instead of writing
// their own.
bool parseHeadlessOptions(int argc, char** argv, HeadlessOptions& options, std::string& error) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Fetches the argument after the current option and advances i past it, so the loop does
        // not read the value as an option. The value is taken as it stands even with a leading
        // dash: "--movie-end -1" gets as far as the range check and is refused there.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = "missing value for " + arg;
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--frames") {
            long long n;
            // The order of these tests matters: v is set only once value succeeds, and n may be
            // compared only once parseNumber has accepted the text.
            if (!value(v) || !parseNumber(v, n) || n < 0 || n > 100000000) {
                // When the value was missing, the lambda has already written the more exact
                // message, and this keeps it.
                error = error.empty() ? "bad frame count" : error;
                return false;
            }
            // The upper bound above keeps n within int. The separate flag tells an explicit
            // "--frames 60" from the default of 60.
            options.frames = int(n);
            options.framesGiven = true;
        } else if (arg == "--cheat") {
            if (!value(v)) return false;
            // The code is stored as typed, and its format is not checked here.
            options.cheats.push_back(v);
        } else if (arg == "--cheat-list") {
            if (!value(v)) return false;
            options.cheatList = v;
        } else if (arg == "--bios") {
            if (!value(v)) return false;
            options.bios = v;
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            options.screenshot = v;
        } else if (arg == "--wav") {
            if (!value(v)) return false;
            options.wav = v;
        } else if (arg == "--load-state") {
            if (!value(v)) return false;
            options.loadState = v;
        } else if (arg == "--save-state") {
            if (!value(v)) return false;
            options.saveState = v;
        } else if (arg == "--battery") {
            if (!value(v)) return false;
            options.battery = v;
        } else if (arg == "--sound-quality") {
            long long q;
            if (!value(v) || !parseNumber(v, q) || (q != 1 && q != 2 && q != 4)) {
                error = error.empty() ? "bad sound quality (1, 2 or 4)" : error;
                return false;
            }
            options.soundQuality = int(q);
        } else if (arg == "--flash-size") {
            long long kb;
            if (!value(v) || !parseNumber(v, kb) || (kb != 64 && kb != 128)) {
                error = error.empty() ? "bad flash size (64 or 128)" : error;
                return false;
            }
            // The option is in KB but the field is in bytes: 64 becomes 65536 (0x10000) and 128
            // becomes 131072 (0x20000).
            options.flashSize = int(kb) * 1024;
        } else if (arg == "--serial") {
            if (!value(v)) return false;
            options.serial = v;
        } else if (arg == "--serial-stop") {
            if (!value(v)) return false;
            options.serialStop = v;
        } else if (arg == "--printer") {
            if (!value(v)) return false;
            options.printer = v;
        } else if (arg == "--filter") {
            if (!value(v)) return false;
            options.filter = v;
        } else if (arg == "--lua") {
            if (!value(v)) return false;
            options.lua = v;
        } else if (arg == "--hold") {
            HoldRange hold;
            if (!value(v) || !parseHold(v, hold)) {
                error = error.empty() ? "bad --hold value" : error;
                return false;
            }
            // Repeated holds add up, and their frame ranges may overlap.
            options.holds.push_back(hold);
        } else if (arg == "--peek") {
            PeekRange peek;
            if (!value(v) || !parsePeek(v, peek)) {
                error = error.empty() ? "bad --peek value" : error;
                return false;
            }
            options.peeks.push_back(peek);
        } else if (arg == "--record" || arg == "--play" || arg == "--frame-digests" ||
                   arg == "--verify") {
            if (!value(v)) return false;
            // These four differ only in the string they fill, so one branch picks the target.
            // Giving the same option again replaces the earlier value.
            std::string& target = arg == "--record"          ? options.recordMovie
                                  : arg == "--play"          ? options.playMovie
                                  : arg == "--frame-digests" ? options.frameDigests
                                                             : options.verifyDigests;
            target = v;
        } else if (arg == "--read-only") {
            options.readOnly = true;
        } else if (arg == "--show-messages") {
            options.showMessages = true;
        } else if (arg == "--show-frame-counter") {
            options.showFrameCounter = true;
        } else if (arg == "--show-input") {
            options.showInput = true;
        } else if (arg == "--show-lag") {
            options.showLag = true;
        } else if (arg == "--frame-skip" || arg == "--movie-end") {
            long long n;
            // The two options share a branch but not a limit: skips run from 0 to 9, movie-end
            // modes from 0 to 3.
            const long long high = arg == "--frame-skip" ? 9 : 3;
            if (!value(v) || !parseNumber(v, n) || n < 0 || n > high) {
                error = error.empty() ? "bad value for " + arg : error;
                return false;
            }
            (arg == "--frame-skip" ? options.frameSkip : options.movieEnd) = int(n);
        } else if (arg == "--print-registers") {
            options.printRegisters = true;
        } else if (arg == "--gdb") {
            long long port;
            if (!value(v) || !parseNumber(v, port) || port < 0 || port > 65535) {
                error = error.empty() ? "bad --gdb port (0 to 65535)" : error;
                return false;
            }
            // Zero is a real request here (a free port), so the default of -1 is what stands for
            // no debugger.
            options.gdbPort = int(port);
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // This test has to stay after the known options, since it catches whatever else starts
            // with a dash, a lone "-" included.
            error = "unknown option " + arg;
            return false;
        } else if (options.rom.empty()) {
            options.rom = arg;
        } else {
            error = "more than one ROM given";
            return false;
        }
    }
    // An empty argument also ends up here, because storing it as the ROM leaves the field empty.
    if (options.rom.empty()) {
        error = "no ROM given";
        return false;
    }
    if (!options.recordMovie.empty() && !options.playMovie.empty()) {
        error = "--record and --play exclude each other";
        return false;
    }
    // Verification compares against a played movie, so a digest file alone is refused.
    if (!options.verifyDigests.empty() && options.playMovie.empty()) {
        error = "--verify needs --play";
        return false;
    }
    return true;
}

// Both ends of a range count, and overlapping masks are combined with OR. With 0-10:0x1 and
// 5-8:0x800, frame 6 gives 0x801, frame 9 gives 0x1 and frame 11 gives 0.
u32 heldControllerWord(const HeadlessOptions& options, int frame) {
    u32 word = 0;
    for (const HoldRange& h : options.holds)
        if (frame >= h.first && frame <= h.last) word |= h.mask;
    return word;
}
