// The Tools menu's recording and GDB commands over recording hooks and a recording capture
// port: the proposed file names, the recorders' start, pause and stop, the menu texts, and
// which GDB items a connection enables.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/capture_commands.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/gdb_commands.h"
#include "app/shell_ports.h"
#include "debug/gdb_stub.h"
#include "gba/cpu/cpu_state.h"
#include "recording_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

// An AVI writer that keeps only the pause flag. It reports no audio stream and drops the sound and
// frames it is given, so the tests can drive pause and stop without encoding anything.
class RecordingAvi : public AviRecorderPort {
public:
    bool paused = false;
    bool hasAudioStream() override { return false; }
    void createAudioStream(int, int, int, int) override {}
    void appendAudioBytes(const void*, int) override {}
    void appendVideoFrame(const u8*, int) override {}
    bool isPaused() override { return paused; }
    void setPaused(bool on) override { paused = on; }
};

// Writes each AVI or WAV start and stop into one list, in call order, so a test can check both the
// order and that nothing else was opened or closed. Frames go unlogged, as they would break the
// comparisons of the whole list.
class RecordingCapture : public CapturePort {
public:
    // openAvi hands out a pointer to this member and the port keeps ownership, so a test can still
    // read the pause flag after the recording is closed.
    RecordingAvi avi;
    // False makes openAvi return null, but only after the call is logged: a failed open leaves one
    // entry, a cancelled dialog none.
    bool opens = true;
    std::vector<std::string> calls;
    AviRecorderPort* openAvi(const std::string& path, int width, int height) override {
        calls.push_back("openAvi " + path + " " + std::to_string(width) + "x" +
                        std::to_string(height));
        return opens ? &avi : nullptr;
    }
    void logVideoFrame(const u16*, int, int) override {}
    void closeAvi() override { calls.push_back("closeAvi"); }
    void startWav(const std::string& path) override { calls.push_back("startWav " + path); }
    void stopWav() override { calls.push_back("stopWav"); }
};

class CaptureCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // These are globals that outlive the test, so their values are kept here for TearDown to
        // put back.
        savedRom = romLoaded;
        savedKind = machineKind;
        romLoaded = 1;
        machineKind = 0;
        appCore.loadedRomFileName = "/games/zelda.gba";
        shellPorts.capture = &capture;
        // The commands reach the file dialog and the debugger connection through these hooks. The
        // recorder's answers are looked up when a command runs, so a test may change them after
        // this registration.
        const CommandHooks hooks = recorder.hooks();
        addCaptureCommands(table, hooks);
        addGdbCommands(table, hooks);
    }
    void TearDown() override {
        currentMovie.state = MOVIE_INACTIVE;
        // A test may have set this to a bare number with no socket behind it. It goes back to -1,
        // the unconnected state, before the base class cleans up.
        gdbRemoteSocket = -1;
        gdbInControl = 0;
        gdbReplyPending = 0;
        soundRecordingActive = 0;
        romLoaded = savedRom;
        machineKind = savedKind;
        ShellTest::TearDown();
    }
    std::string text(int id) const { return table.update(id).text; }

    int savedRom = 0, savedKind = 0;
    RecordingCapture capture;
    RecordingHooks recorder;
    // Declared after the recorder and the capture port, so it is destroyed before them, together
    // with the commands that use them.
    CommandTable table;
};

} // namespace

// With a movie open the recordings are named after it; the AVI opens at once with the
// machine's screen size, pauses, resumes and stops; the texts follow.
TEST_F(CaptureCommandsTest, AviRecordingIsNamedAfterTheMovieAndStartsPausesAndStops) {
    ini() = "[preferences]\naviRecordDir=/videos\n";
    currentMovie.state = MOVIE_PLAYING;
    // The folder has a dot too: only the last extension may be cut. Cutting at the first dot would
    // give "/movies/v1" instead of "/movies/v1.2/run". The game is zelda.gba, so the result also
    // shows that the movie's name wins.
    std::strcpy(currentMovie.path, "/movies/v1.2/run.zuf");
    EXPECT_EQ(recordingBaseName(), "/movies/v1.2/run");
    EXPECT_EQ(text(cmd::AviRecording), "Start &AVI Recording...");
    EXPECT_FALSE(table.update(cmd::PauseAviRecording).enabled);

    // The dialog is answered during execute, so the answer must be in place first.
    recorder.file = {"/videos/run.avi", 1};
    ASSERT_TRUE(table.execute(cmd::AviRecording));
    ASSERT_EQ(recorder.fileChoices.size(), 1u);
    const FileChoice& c = recorder.fileChoices[0];
    // The movie's folder is dropped: "run" from the base name is joined to aviRecordDir and given
    // the new extension.
    EXPECT_EQ(c.initialName, "/videos/run.avi");
    EXPECT_EQ(c.initialDirectory, "/videos");
    EXPECT_EQ(c.filterId, 134);
    EXPECT_EQ(c.titleId, 135);
    EXPECT_EQ(c.filterIndex, 1);
    EXPECT_EQ(c.defaultExtension, "AVI");
    EXPECT_EQ(c.extensions, std::vector<std::string>{".avi"});
    EXPECT_TRUE(c.save);
    EXPECT_EQ(capture.calls, std::vector<std::string>{"openAvi /videos/run.avi 240x160"});
    EXPECT_TRUE(appCore.aviCapture);
    EXPECT_EQ(soundRecordingActive, 1);
    EXPECT_EQ(text(cmd::AviRecording), "Stop &AVI Recording");

    EXPECT_EQ(text(cmd::PauseAviRecording), "Pause AVI &Recording");
    ASSERT_TRUE(table.execute(cmd::PauseAviRecording));
    EXPECT_TRUE(capture.avi.paused);
    EXPECT_EQ(text(cmd::PauseAviRecording), "Resume AVI &Recording");
    ASSERT_TRUE(table.execute(cmd::PauseAviRecording));
    EXPECT_FALSE(capture.avi.paused);

    ASSERT_TRUE(table.execute(cmd::AviRecording));
    EXPECT_EQ(capture.calls.back(), "closeAvi");
    EXPECT_FALSE(appCore.aviCapture);
    EXPECT_EQ(shellPorts.avi, nullptr);
    EXPECT_EQ(soundRecordingActive, 0);
    EXPECT_EQ(text(cmd::AviRecording), "Start &AVI Recording...");
}

// A cancelled dialog or a writer that cannot open leaves recording off; pause does nothing
// without a recording.
TEST_F(CaptureCommandsTest, CancelledOrFailedAviStartsLeaveRecordingOff) {
    // An empty answer is a cancelled dialog. The command still counts as executed, whereas the
    // disabled pause command below makes execute return false.
    recorder.file = {};
    ASSERT_TRUE(table.execute(cmd::AviRecording));
    EXPECT_TRUE(capture.calls.empty());
    EXPECT_FALSE(appCore.aviCapture);
    EXPECT_EQ(text(cmd::AviRecording), "Start &AVI Recording...");
    EXPECT_FALSE(table.execute(cmd::PauseAviRecording));
    EXPECT_FALSE(capture.avi.paused);

    capture.opens = false;
    recorder.file = {"/x/zelda.avi", 1};
    ASSERT_TRUE(table.execute(cmd::AviRecording));
    EXPECT_EQ(capture.calls.size(), 1u);
    EXPECT_FALSE(appCore.aviCapture);
    EXPECT_EQ(shellPorts.avi, nullptr);
    EXPECT_EQ(soundRecordingActive, 0);
}

// WAV: named after the game, switched on for the driver to open, stopped through the port;
// an AVI start meanwhile does not touch it.
TEST_F(CaptureCommandsTest, WavRecordingStartsForTheDriverAndStops) {
    ini() = "[preferences]\nsoundRecordDir=/sound\n";
    recorder.file = {"/sound/zelda.wav", 1};
    ASSERT_TRUE(table.execute(cmd::WavRecording));
    // This refers into the recorder's list, so it is read before the AVI start below adds a second
    // choice, which may move the first.
    const FileChoice& c = recorder.fileChoices[0];
    EXPECT_EQ(c.initialName, "/sound/zelda.wav");
    EXPECT_EQ(c.filterId, 120);
    EXPECT_EQ(c.titleId, 121);
    EXPECT_EQ(c.defaultExtension, "WAV");
    EXPECT_TRUE(appCore.wavCapture);
    EXPECT_EQ(text(cmd::WavRecording), "Stop &WAV Recording");
    recorder.file = {"/sound/other.avi", 1};
    ASSERT_TRUE(table.execute(cmd::AviRecording));
    // The same command now stops the WAV while the AVI is still running: the list ends in stopWav
    // and holds no closeAvi.
    ASSERT_TRUE(table.execute(cmd::WavRecording));
    EXPECT_EQ(capture.calls,
              (std::vector<std::string>{"startWav /sound/zelda.wav",
                                        "openAvi /sound/other.avi 240x160", "stopWav"}));
    EXPECT_FALSE(appCore.wavCapture);
    EXPECT_EQ(text(cmd::WavRecording), "Start &WAV Recording...");
    romLoaded = 0;
    EXPECT_FALSE(table.update(cmd::WavRecording).enabled);
    EXPECT_FALSE(table.update(cmd::AviRecording).enabled);
}

// The GDB items: the connect items until a debugger is connected, then Break and
// Disconnect; none in full screen. Break hands the debugger the instruction that runs next.
TEST_F(CaptureCommandsTest, GdbItemsFollowTheConnectionAndBreakStepsThePcBack) {
    const auto enabled = [this] {
        return std::vector<bool>{table.update(cmd::GdbWaitForConnection).enabled,
                                 table.update(cmd::GdbLoadAndWait).enabled,
                                 table.update(cmd::GdbBreak).enabled,
                                 table.update(cmd::GdbDisconnect).enabled};
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false}));
    // The command runs and asks for a connection, but a refused one must not give the debugger
    // control.
    recorder.gdbConnects = false;
    ASSERT_TRUE(table.execute(cmd::GdbWaitForConnection));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"connectGdb"});
    EXPECT_EQ(gdbInControl, 0);

    // The items look only at whether this differs from -1, so a made-up number is enough to count
    // as connected.
    gdbRemoteSocket = 7;
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
    // The program counter is one instruction ahead, and an instruction is 4 bytes in ARM state and
    // 2 in Thumb. From 0x08000100, Break must give 0x080000FC and 0x080000FE.
    const struct {
        u8 arm;
        u32 back;
    } rows[] = {{1, 4}, {0, 2}};
    for (const auto& row : rows) {
        inArmState = row.arm;
        // The address is held twice, here and in register 15. Both copies must step back together,
        // or the debugger would be shown another address than the one execution resumes from.
        armPipelinePc = 0x08000100;
        armRegisterFile[15] = 0x08000100;
        gdbInControl = 0;
        ASSERT_TRUE(table.execute(cmd::GdbBreak));
        EXPECT_EQ(gdbInControl, 1);
        EXPECT_EQ(gdbReplyPending, 1);
        EXPECT_EQ(armPipelinePc, 0x08000100 - row.back);
        EXPECT_EQ(armRegisterFile[15], 0x08000100 - row.back);
    }
    // The socket is still 7, so only the video mode can be what disables Break and Disconnect
    // here.
    appCore.videoMode = 5;
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));
}
