/*
 * Checks the command line in two stages: text is cut into tokens, then parseCommandLine turns
 * tokens into values in appCore and a few emulator globals and returns an outcome with an exit
 * flag, a status and a message. The parser reads the stored preferences before it applies the
 * options, so a test prepares the ini text first, then parses, then reads the globals. Those
 * globals outlive a call, which is why the option table starts each row from a fresh AppCore.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "shell_fixture.h"

namespace {

using CommandLineTest = ShellTest;

// The newline is kept, so the size of the result is also the offset of the text after it. Without
// a newline, npos + 1 wraps to 0 and the result is empty.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

} // namespace

TEST(CommandLineTokens, QuotesAndWhiteSpace) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A quote opens a quoted token only at the token's start, so a"b keeps it as a plain
    // character. A closed empty pair gives an empty token, and without a closing quote the token
    // runs to the end of the text, spaces included.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"/my roms/g.gba\" -throttle 200", {"/my roms/g.gba", "-throttle", "200"}},
        {"-rom \"unterminated path", {"-rom", "unterminated path"}},
        {"a \"", {"a"}}, // a quote at the very end gives no token
        {"\"\" x", {"", "x"}},
        {"a\"b c", {"a\"b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenizeCommandLine(c.text), c.tokens) << c.text;
}

TEST_F(CommandLineTest, OptionsAndTheirRanges) {
    fs.files["/roms/g.gba"] = "rom";
    // The -play row names just run.zuf; the expected path shows that the parser adds the program
    // directory and its movies folder.
    fs.files["/prog/movies/run.zuf"] = "movie";
    struct Case {
        const char* line;
        std::function<bool()> check;
    };
    // Numbers are clamped, not refused: throttle 2000 becomes 1000 and 1 becomes 5, frame skip 12
    // becomes 9 and -3 becomes 0. Text that is no number counts as 0. One -frameskip sets the skip
    // of both machines.
    const Case cases[] = {
        {"-throttle 2000 -frameskip 12",
         [] { return appCore.throttle == 1000 && frameSkip == 9 && gbFrameSkip == 9; }},
        {"-throttle 1", [] { return appCore.throttle == 5; }},
        {"-frameskip -3", [] { return frameSkip == 0 && gbFrameSkip == 0; }},
        {"-frameskip x", [] { return frameSkip == 0; }},
        {"/roms/g.gba -throttle 200",
         [] { return appCore.romFileName == "/roms/g.gba" && appCore.throttle == 200; }},
        {"-THROTTLE 150 -FrameSkip 2", [] { return appCore.throttle == 150 && frameSkip == 2; }},
        {"-rom /roms/g.gba", [] { return appCore.romFileName == "/roms/g.gba"; }},
        {"-play run.zuf 1",
         [] {
             return appCore.cmdPlayMoviePending && appCore.cmdPlayMovieReadOnly &&
                    appCore.cmdPlayMoviePath == "/prog/movies/run.zuf";
         }},
        {"-videoLog -logToFile",
         [] {
             // The token after -videoLog starts with a dash, so it is read as the next option and
             // the encoder command line stays empty; in the next row x264 is taken as the value.
             return appCore.videoLogMode == 2 && appCore.videoLogVideo &&
                    appCore.encoderCommandLine.empty() && appCore.encoderOutputToFile;
         }},
        {"-videoLog x264", [] { return appCore.encoderCommandLine == "x264"; }},
        {"-videoScale 9", [] { return appCore.videoMode == 3; }},
        {"-videoScale 0", [] { return appCore.videoMode == 0; }},
        {"-quitAfter 600 -pauseAt 30",
         [] { return appCore.quitAfterFrame == 600 && appCore.pauseAtFrame == 30; }},
        {"-outputWAV /tmp/a.wav -outputAVI -hideMenu -logDebug",
         [] {
             return appCore.cmdOutputWavPending && appCore.cmdOutputWavPath == "/tmp/a.wav" &&
                    appCore.cmdOutputAviPending && appCore.hideMenuFromCommandLine &&
                    appCore.encoderProgressToScreen;
         }},
        {"-synchronize 0 -throttleKeepPitch 1 -hideborder 1",
         [] { return !synchronize && appCore.accuratePitchThrottle && appCore.hideBorderRequest; }},
    };
    for (const Case& c : cases) {
        // Drops what the row before left in appCore. The assignment wipes the two paths as well,
        // so they must be set again before parsing.
        appCore = AppCore{};
        appCore.programDirectory = "/prog";
        appCore.preferencesPath = "/prog/zub.ini";
        const CommandLineOutcome out = parseCommandLine(tokenizeCommandLine(c.line));
        EXPECT_FALSE(out.exitNow) << c.line << "\n" << out.message;
        EXPECT_TRUE(c.check()) << c.line;
    }
}

TEST_F(CommandLineTest, OptionsWinOverStoredPreferences) {
    // Both keys are stored but just one has an option: throttle shows the option winning over 300,
    // frameSkip shows the stored 4 coming through.
    ini() = "[preferences]\nthrottle=300\nframeSkip=4\n";
    ASSERT_FALSE(parseCommandLine({"-throttle", "150"}).exitNow);
    EXPECT_EQ(appCore.throttle, 150);
    EXPECT_EQ(frameSkip, 4); // the preferences were read before the option
}

TEST_F(CommandLineTest, OptionsLastForTheRunOnly) {
    // Reads a key's value back from the ini text, or "?" if the key is missing. The leading
    // newline and the "=" make the whole key match, not the tail of a longer one.
    const auto stored = [this](const char* key) {
        const std::string& text = ini();
        const std::string line = std::string("\n") + key + "=";
        const size_t at = text.find(line);
        // The search for the line's end starts at at + 1 because at is itself a newline. For
        // throttle=100 below, at is 13, the prefix has 10 characters and the next newline is at
        // 26, so the length is 26 - 13 - 10 = 3.
        return at == std::string::npos
                   ? std::string("?")
                   : text.substr(at + line.size(), text.find('\n', at + 1) - at - line.size());
    };
    ini() = "[preferences]\nthrottle=100\nsynchronize=1\nframeSkip=2\ngbFrameSkip=2\nvideo=1\n";
    // -throttle is given twice and the later value, 900, is the one in force.
    ASSERT_FALSE(parseCommandLine(
                     tokenizeCommandLine("-throttle 1000 -synchronize 0 -frameskip 5 -throttle 900 "
                                         "-videoScale 4"))
                     .exitNow);
    EXPECT_EQ(appCore.throttle, 900);
    EXPECT_EQ(synchronize, 0);
    // The user changes the frame skip in the menu during the run: that choice is kept.
    frameSkip = 7;
    storePreferencesOfTheUser();
    // Each key is judged by itself: a value still as the option set it goes back to the stored
    // one, while frameSkip, changed from 5 to 7, is written. gbFrameSkip got 5 from the same
    // option but was not touched since, so it stays 2.
    EXPECT_EQ(stored("throttle"), "100");
    EXPECT_EQ(stored("synchronize"), "1");
    EXPECT_EQ(stored("video"), "1");
    EXPECT_EQ(stored("frameSkip"), "7");
    EXPECT_EQ(stored("gbFrameSkip"), "2");
    // The run goes on with its own values after the write.
    EXPECT_EQ(appCore.throttle, 900);
    EXPECT_EQ(synchronize, 0);
}

TEST_F(CommandLineTest, ErrorsAndHelp) {
    struct Case {
        // Given as ready tokens, so that one token can hold a space, as "-ovc x264" does.
        std::vector<std::string> tokens;
        int status;
        const char* firstLine; // empty: the help text starts at once
    };
    // Argument numbers count from 0. A bare file name is taken as the ROM in first place but
    // refused at index 2, and a token with a dash does not serve as the value of -rom or
    // -videoLog. Help ends with status 0 even after a valid option.
    const Case cases[] = {
        {{"-throttle"}, 1, "Not enough arguments for arg 0: -throttle\n"},
        {{"-bogus"}, 1, "Invalid commandline argument 0: -bogus\n"},
        {{"-throttle", "100", "-h"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"-play", "m.zuf"}, 1, "Not enough arguments for arg 0: -play\n"},
        {{"-throttle", "100", "g.gba"}, 1, "Invalid commandline argument 2: g.gba\n"},
        {{"g.gba", "-rom", "-bios", "x"}, 1, "Not enough arguments for arg 1: -rom\n"},
        {{"-videoLog", "-ovc x264"}, 1, "Invalid commandline argument 1: -ovc x264\n"},
    };
    for (const Case& c : cases) {
        const CommandLineOutcome out = parseCommandLine(c.tokens);
        EXPECT_TRUE(out.exitNow);
        EXPECT_EQ(out.exitStatus, c.status) << c.tokens[0];
        if (c.firstLine[0]) {
            EXPECT_EQ(firstLine(out.message), c.firstLine);
            // An error message is its one line followed by the complete help text and nothing
            // more.
            EXPECT_EQ(out.message.substr(firstLine(out.message).size()), commandLineHelpText());
        } else {
            EXPECT_EQ(out.message, commandLineHelpText());
        }
    }
    EXPECT_TRUE(parseCommandLine({"-play", "m.zuf"}).exitNow);
    EXPECT_TRUE(appCore.cmdPlayMoviePending); // set before the values were read
}

TEST_F(CommandLineTest, HelpGoesToTheBoxAndToStandardError) {
    RecordingWindow window;
    shellPorts.window = &window;
    testing::internal::CaptureStderr();
    const CommandLineOutcome out = runCommandLine({"-x"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.exitStatus, 1);
    EXPECT_EQ(err, out.message);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].caption, "Commandline Help");
    EXPECT_EQ(window.boxes[0].icon, MessageBoxIcon::Information);

    const std::string help = commandLineHelpText();
    // 16 is the length of the heading with its newline: 15 characters and one line end.
    EXPECT_EQ(help.substr(0, 16), "Valid commands:\n");
    EXPECT_NE(help.find("-throttle val \t\t sets the throttle speed to the given percentage\n"),
              std::string::npos);
    EXPECT_NE(help.find("for 4X)\n-hideMenu \t\t hides the menu until program exit\n\n-videoLog"),
              std::string::npos);
}

TEST(CommandLineHelp, AnsweredWithoutAWindow) {
    // Starts at a value that help does not give, so the 0 below proves that the call wrote it.
    int status = -1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(answerHelpWithoutWindow({"--HELP"}, status));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), commandLineHelpText());
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(answerHelpWithoutWindow({}, status));
    // Help is answered here when it is the first token; in second place it is left to
    // parseCommandLine.
    EXPECT_FALSE(answerHelpWithoutWindow({"game.gba", "-h"}, status));
}
