/*
 * Checks the front end's per-frame helpers: message slots, pausing, the joypad word, input
 * polling, frame advance, the log and the border resize. The tests call the real functions and
 * replace only what lies at the edges: a recording text drawer and small fakes set into
 * shellPorts. A posted message lands in appCore.screenMessages, and paint() hands the active ones
 * to the drawer, whose list the tests then compare. Time comes from the fixture's clock, so expiry
 * and throttling are exact to the millisecond. Much of the state is global, so tests that change
 * flags such as previousFrameLagged or romLoaded put them back.
 */
#include <gtest/gtest.h>

#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "services/movie/movie_status_text.h"
#include "services/shell_services.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

// One drawer call, reduced to the arguments the tests compare. The strings are copies, so an entry
// stays valid after the message it came from changes.
struct Drawn {
    int y;
    std::string text;
    bool transparent;
    std::string codes;
};
// At namespace scope because recordText has no context parameter to carry a list; SetUp empties it
// before each test.
std::vector<Drawn> drawn;

// Null codes are stored as an empty string, since building a std::string from a null pointer is
// undefined.
void recordText(u8*, int, int, int, int y, const char* text, bool transparent, const char* codes) {
    drawn.push_back({y, text, transparent, codes ? codes : ""});
}

class ScreenMessagesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        drawn.clear();
        savedDrawer = screenMessageDrawer;
        screenMessageDrawer = recordText;
    }
    // The saved drawer goes back before the base teardown, so later tests in this program do not
    // draw into the recorder.
    void TearDown() override {
        screenMessageDrawer = savedDrawer;
        ShellTest::TearDown();
    }
    // The pixel pointer can be null because recordText never touches it. With 160 as the last
    // argument, slot n is expected at y = 160 - 10 * (n + 1).
    void paint() { paintScreenMessages(nullptr, 0, 0, 160); }
    decltype(screenMessageDrawer) savedDrawer = nullptr;
};

// Returns the same word whatever the controller index or motion flag, so any bits missing from a
// result were removed by readFrontEndJoypad itself.
class FakeInput : public InputPort {
public:
    u32 readJoypadBits(int, bool) override { return keys; }
    bool pollInputDevices() override {
        polls++;
        return true;
    }
    u32 keys = 0;
    int polls = 0;
};

// Starts out playing; stop() and playLooping() only flip that flag, which lets a test see whether
// a pause silenced the sound and a resume restarted it.
class FakeSound : public SoundPort {
public:
    bool hasBuffer() override { return true; }
    bool isPlaying() override { return playing; }
    void stop() override { playing = false; }
    void playLooping() override { playing = true; }
    void zeroPlaybackBuffer() override {}
    void submitSoundFrame() override {}
    int sampleRate() override { return 44100; }
    void setPlaybackRate(float rate) override { rates.push_back(rate); }
    bool playing = true;
    std::vector<float> rates;
};

} // namespace

TEST_F(ScreenMessagesTest, SlotsShowTextForTheirTime) {
    clock.now = 1000;
    // 60 characters go in and 40 are kept.
    postScreenMessage(std::string(60, 'm'), 0, 3000, nullptr);
    // A duration of -1 means the message has no expiry.
    postScreenMessage("forever", 3, -1, "\x01\x02");
    postScreenMessage("ignored", 8, 1000, nullptr);
    postScreenMessage("ignored", -1, 1000, nullptr);
    EXPECT_EQ(appCore.screenMessages[0].text, std::string(40, 'm'));

    // Set after the messages were posted: transparency is read when painting, not stored with the
    // message.
    transparentText = 1;
    paint();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].y, 150); // slot 0 lowest
    EXPECT_EQ(drawn[1].y, 120); // slot 3, 30 pixels higher
    EXPECT_TRUE(drawn[0].transparent);
    EXPECT_EQ(drawn[1].codes, "\x01\x02");

    // Posted at 1000 for 3000 ms: still drawn at 3999, gone at 4000. The paint at 4000 is also
    // what clears the slot's active flag.
    clock.advance(2999);
    drawn.clear();
    paint();
    EXPECT_EQ(drawn.size(), 2u);
    clock.advance(1);
    drawn.clear();
    paint();
    ASSERT_EQ(drawn.size(), 1u); // slot 0 expired, slot 3 stays until replaced
    EXPECT_FALSE(appCore.screenMessages[0].active);
    clock.advance(1000000);
    postScreenMessage("replaced", 3, 10, nullptr);
    drawn.clear();
    paint();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "replaced");
}

TEST_F(ScreenMessagesTest, DisabledStatusKeepsOnlySlotsOneAndTwo) {
    appCore.disableStatus = true;
    // None of the four expires, so a slot missing below is missing because of disableStatus and
    // not because its time ran out.
    for (int slot = 0; slot < 4; slot++)
        postScreenMessage("s" + std::to_string(slot), slot, -1, nullptr);
    paint();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "s1");
    EXPECT_EQ(drawn[1].text, "s2");
    EXPECT_FALSE(appCore.screenMessages[0].active);
    EXPECT_FALSE(appCore.screenMessages[3].active);
}

TEST_F(ScreenMessagesTest, SlotZeroRepaintsWhilePaused) {
    RecordingWindow window;
    shellPorts.window = &window;
    postScreenMessage("running", 0, 100, nullptr);
    EXPECT_EQ(window.repaints, 0);
    setEmulationPaused(true);
    // Counted after pausing, so that repaints caused by the pause itself do not matter; of the two
    // posts below only the one to slot 0 adds a repaint.
    const int afterPause = window.repaints;
    postScreenMessage("paused", 0, 100, nullptr);
    postScreenMessage("other slot", 1, 100, nullptr);
    EXPECT_EQ(window.repaints, afterPause + 1);
    setEmulationPaused(false);
}

TEST_F(ScreenMessagesTest, PauseAndResume) {
    FakeSound sound;
    shellPorts.sound = &sound;
    frameStepPending = 1;
    appCore.turboMode = true;
    appCore.captureKeyLatched = true;
    setEmulationPaused(true);
    EXPECT_TRUE(isEmulationPaused());
    EXPECT_FALSE(frameStepPending); // a pending frame advance is cancelled
    EXPECT_FALSE(appCore.turboMode);
    EXPECT_FALSE(appCore.captureKeyLatched);
    EXPECT_TRUE(appCore.skipNextFrameTiming);
    EXPECT_FALSE(sound.playing);
    // The pause leaves this mark for the resume, which starts the sound again and clears it.
    EXPECT_EQ(soundStartPending, 1);
    EXPECT_FALSE(consumeFrameAdvance());

    setEmulationPaused(false);
    EXPECT_FALSE(isEmulationPaused());
    EXPECT_TRUE(sound.playing);
    EXPECT_EQ(soundStartPending, 0);
}

TEST_F(ScreenMessagesTest, JoypadWord) {
    FakeInput input;
    shellPorts.input = &input;
    struct Case {
        u32 keys;
        int machine; // 0 GBA, 1 Game Boy
        bool allowLeftRight, keepMotion;
        u32 expected;
    };
    // Examples: 0x0C0 holds both 0x40 and 0x80, and only 0x40 survives unless opposite directions
    // are allowed; 0x301 on a Game Boy loses 0x300 and leaves 0x001.
    const Case cases[] = {
        {0x030, 0, false, false, 0x020}, // Left + Right: Left
        {0x0C0, 0, false, false, 0x040}, // Up + Down: Up
        {0x0F0, 0, true, false, 0x0F0},
        {0xF001, 0, false, false, 0x001}, // motion bits only on request
        {0xF001, 0, false, true, 0xF001},
        {0x301, 1, false, false, 0x001}, // L and R never reach a Game Boy game
        {0x301, 0, false, false, 0x301},
        {0x1C0000, 0, false, false, 0x1C0000}, // speed, capture and cheat bits pass
    };
    for (const Case& c : cases) {
        input.keys = c.keys;
        machineKind = c.machine;
        appCore.allowLeftRight = c.allowLeftRight;
        EXPECT_EQ(readFrontEndJoypad(0, c.keepMotion), c.expected) << std::hex << c.keys;
    }
    machineKind = 0;
    input.keys = 0;
    appCore.allowLeftRight = false;
    EXPECT_EQ(readFrontEndJoypad(7, false), 0u); // an index outside 0..3 reads controller 0

    // Autofire alternates between its two masks; autohold is held.
    appCore.autofireMask = 0x1;
    appCore.autofireAltMask = 0x2;
    // Each read flips the phase: 0x8 | 0x2 gives 0xA, then 0x8 | 0x1 gives 0x9.
    appCore.autoholdMask = 0x8;
    EXPECT_EQ(readFrontEndJoypad(0, false), 0xAu);
    EXPECT_EQ(readFrontEndJoypad(0, false), 0x9u);
    // With lag accounting, a lag frame keeps the phase.
    appCore.autofireAccountForLag = true;
    const u8 lagged = previousFrameLagged;
    // After 0x9 the alternate mask is next, so both reads give 0xA; without the lag the second
    // would give 0x9.
    previousFrameLagged = 1;
    EXPECT_EQ(readFrontEndJoypad(0, false), 0xAu);
    EXPECT_EQ(readFrontEndJoypad(0, false), 0xAu);
    previousFrameLagged = lagged;
}

// A waiting game's input display shows the keys held now; the frame's own word (kept in
// states) and the autofire phase stay as the last frame left them.
TEST_F(ScreenMessagesTest, WaitingGameShowsTheKeysHeldNow) {
    FakeInput input;
    shellPorts.input = &input;
    const u8 shown = showInputDisplay;
    const int method = textMethod;
    const u8 counter = showFrameCounter;
    showInputDisplay = 1;
    showFrameCounter = 1;
    textMethod = 2; // window fonts: the pressed letters alone
    // Cleared so that the check below can tell whether the refresh stored the held keys, 0x21, in
    // the frame's word.
    currentControllerWords[0] = 0;
    appCore.autofireMask = 0x100;
    appCore.autofirePhase = false;
    input.keys = 0x21; // A and Left
    refreshWaitingHeadUpTexts();
    const std::string& text = appCore.screenMessages[kLiveInputSlot].text;
    EXPECT_NE(text.find('<'), std::string::npos) << text;
    EXPECT_NE(text.find('A'), std::string::npos) << text;
    EXPECT_EQ(currentControllerWords[0], 0u);
    EXPECT_FALSE(appCore.autofirePhase);
    EXPECT_FALSE(appCore.screenMessages[kFrameCounterSlot].text.empty());
    // The text is built anew on each refresh, so a released key disappears from it.
    input.keys = 0;
    refreshWaitingHeadUpTexts();
    EXPECT_EQ(appCore.screenMessages[kLiveInputSlot].text.find('A'), std::string::npos);
    showInputDisplay = shown;
    showFrameCounter = counter;
    textMethod = method;
    appCore.autofireMask = 0;
}

TEST_F(ScreenMessagesTest, InputPollEveryTenMilliseconds) {
    FakeInput input;
    shellPorts.input = &input;
    clock.now = 5000;
    EXPECT_FALSE(pollInputDevicesThrottled()); // the first call starts the clock
    clock.advance(9);
    EXPECT_FALSE(pollInputDevicesThrottled());
    // 5010 is exactly 10 ms after the start and polls; the next interval counts from here, so 5015
    // is too early.
    clock.advance(1);
    EXPECT_TRUE(pollInputDevicesThrottled());
    clock.advance(5);
    EXPECT_FALSE(pollInputDevicesThrottled());
    EXPECT_EQ(input.polls, 1);
    clock.now = 0xFFFFFFFF; // the tick count wraps
    EXPECT_TRUE(pollInputDevicesThrottled());
    // The difference is taken modulo 2^32: from 0xFFFFFFFF to 3 is 4 ms, too early, and to 9 is 10
    // ms, which polls.
    clock.now = 3;
    EXPECT_FALSE(pollInputDevicesThrottled());
    clock.now = 9;
    EXPECT_TRUE(pollInputDevicesThrottled());
}

TEST_F(ScreenMessagesTest, FrameAdvanceAndLog) {
    frameStepPending = 1;
    nextframeAccountForLag = 1;
    const u8 lagged = previousFrameLagged;
    // A lag frame does not use up the pending step: it waits for the first frame without lag, and
    // is then consumed once.
    previousFrameLagged = 1;
    EXPECT_FALSE(consumeFrameAdvance());
    previousFrameLagged = 0;
    EXPECT_TRUE(consumeFrameAdvance());
    EXPECT_FALSE(consumeFrameAdvance());
    previousFrameLagged = lagged;

    clearLogText();
    // The guest's string is added as it stands, so its %s is not taken as a format; logPrintf does
    // format its arguments.
    appendGuestLogString("100%s literal\n", 0);
    logPrintf("%d frames\n", 3);
    EXPECT_EQ(logText(), "100%s literal\n3 frames\n");
    clearLogText();
}

TEST_F(ScreenMessagesTest, BorderChangesResizeOnlyARunningGameBoy) {
    RecordingWindow window;
    shellPorts.window = &window;
    const int savedRom = romLoaded;
    appCore.videoMode = 2;
    // Four calls, of which the first alone meets all conditions; each later one breaks a single
    // condition, and a resize from any of them would add a second entry to modes.
    romLoaded = 1;
    machineKind = 1;
    resizeAfterBorderChange();
    machineKind = 0;
    resizeAfterBorderChange();
    machineKind = 1;
    appCore.quitting = true;
    resizeAfterBorderChange();
    appCore.quitting = false;
    romLoaded = 0;
    resizeAfterBorderChange();
    EXPECT_EQ(window.modes, std::vector<int>{2});
    romLoaded = savedRom;
}
