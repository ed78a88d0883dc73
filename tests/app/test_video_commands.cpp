// The Options > Video commands without a window: the render-method fallback, what a display
// that does not start leaves for the next start, the screen-saver rule, graphics layers, the
// full-screen scale text and the mode confirmation's countdown.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_ids.h"
#include "app/preferences.h"
#include "app/render_method.h"
#include "app/screen_saver.h"
#include "app/video_commands.h"
#include "gba/io_registers.h"
#include "shell_fixture.h"

using VideoCommandsTest = ShellTest;

// Each case: the method chosen, the back-end running (-1 none), the methods whose display
// opens; the method it ends with, the result and the methods tried in order.
TEST_F(VideoCommandsTest, RenderMethodStepsDownUntilADisplayOpens) {
    struct Case {
        int chosen, running;
        std::set<int> opens;
        int finalMethod;
        bool result;
        std::vector<int> tried;
    };
    const Case cases[] = {
        {3, 1, {0}, 0, true, {3, 2, 1, 0}}, // only the device-context back-end works
        {3, 0, {0, 1, 2, 3}, 3, true, {3}},
        {3, 0, {0, 1}, 1, true, {3, 2, 1}},
        {2, 3, {}, 0, false, {2, 1, 0}}, // nothing opens: gives up at 0
        {1, 1, {}, 1, true, {}},         // already running: no reopening
        {3, -1, {}, 3, true, {}},        // no display yet: nothing to reopen
        {0, 3, {0, 1, 2, 3}, 0, true, {0}},
    };
    for (const Case& c : cases) {
        appCore.renderMethod = c.chosen;
        std::vector<int> tried;
        int refreshed = 0;
        DisplayReopenOps ops;
        ops.runningDriverType = [&] { return c.running; };
        ops.openDisplay = [&] {
            tried.push_back(appCore.renderMethod);
            return c.opens.count(appCore.renderMethod) != 0;
        };
        ops.refreshPicture = [&] { refreshed++; };
        const std::string label =
            "chosen " + std::to_string(c.chosen) + " running " + std::to_string(c.running);
        EXPECT_EQ(changeRenderMethod(ops), c.result) << label;
        EXPECT_EQ(appCore.renderMethod, c.finalMethod) << label;
        EXPECT_EQ(tried, c.tried) << label;
        EXPECT_EQ(refreshed, 1) << label;
        EXPECT_EQ(readIntPreference("renderMethod", -1), c.finalMethod)
            << label << ": written at once";
    }
}

// Full screen leaves a window and the default driver for the next start; a window leaves
// the file alone.
TEST_F(VideoCommandsTest, DisplayStartFailureResetsFullScreenForTheNextStart) {
    appCore.videoMode = 2;
    appCore.videoDriverGuidChosen = true;
    noteDisplayStartFailure();
    EXPECT_EQ(ini().find("video"), std::string::npos) << ini();

    for (bool guid : {false, true}) {
        ini().clear();
        appCore.videoMode = 7;
        appCore.videoDriverGuidChosen = guid;
        noteDisplayStartFailure();
        EXPECT_EQ(readIntPreference("video", -1), 0);
        EXPECT_EQ(readIntPreference("defaultVideoDriver", -1), guid ? 1 : -1);
    }
}

// The saver is held off only while frames run; the port hears of each change once, and of
// every check while it holds.
TEST(ScreenSaver, HeldOffOnlyWhileAGameRunsUnpaused) {
    struct FakePort : ScreenSaverPort {
        std::vector<bool> holds;
        int stillHeldCalls = 0;
        void holdOff(bool on) override { holds.push_back(on); }
        void stillHeld() override { stillHeldCalls++; }
    } port;
    struct Step {
        bool rom, paused, active;
        bool held;
    };
    const Step steps[] = {
        {false, false, true, false}, // no game
        {true, false, true, true},   // runs
        {true, false, true, true},   // still runs: no second hold
        {true, true, true, false},   // paused
        {true, false, false, false}, // window inactive, game stopped with it
        {true, false, true, true},   {false, false, true, false}, // closed
    };
    screenSaverHeld = false;
    for (const Step& s : steps) {
        const bool held = screenSaverHeldOff(s.rom, s.paused, s.active);
        EXPECT_EQ(held, s.held);
        checkScreenSaver(port, held);
    }
    EXPECT_EQ(port.holds, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(port.stillHeldCalls, 3);
    EXPECT_FALSE(screenSaverHeld);
}

// Hiding BG2 while the game shows it clears its line at once; showing it again makes it
// active at once; only BG 0, OBJ and WIN 0 stand for the Game Boy's layers.
TEST(GraphicsLayers, TogglingAMaskBitRecomputesTheActiveLayers) {
    const s32 savedMask = userLayerMask;
    const u16 savedDispcnt = DISPCNT, savedActive = activeLayers;
    userLayerMask = 0xFF00;
    DISPCNT = 0x0403; // mode 3 with BG2
    for (u32& p : bgLineBuffers[2])
        p = 0x1234;
    toggleUserLayer(cmd::LayerBg2);
    EXPECT_EQ(userLayerMask, 0xFB00);
    EXPECT_EQ(activeLayers, 0x0000);
    EXPECT_EQ(bgLineBuffers[2][0], kTransparentPixel);
    EXPECT_EQ(bgLineBuffers[2][239], kTransparentPixel);
    toggleUserLayer(cmd::LayerBg2);
    EXPECT_EQ(activeLayers, 0x0400);
    toggleUserLayer(cmd::LayerObjWin);
    EXPECT_EQ(userLayerMask, 0x7F00);
    toggleUserLayer(40000); // not a layer command
    EXPECT_EQ(userLayerMask, 0x7F00);

    std::vector<int> gameBoy;
    for (int id = cmd::LayerBg0; id <= cmd::LayerObjWin; id++)
        if (layerUsableOnGameBoy(id)) gameBoy.push_back(id);
    EXPECT_EQ(gameBoy, (std::vector<int>{cmd::LayerBg0, cmd::LayerObj, cmd::LayerWin0}));
    userLayerMask = savedMask, DISPCNT = savedDispcnt, activeLayers = savedActive;
}

TEST(VideoDialogs, MaxScaleTextAndTheTenSecondCountdown) {
    const struct {
        const char* text;
        int scale;
    } texts[] = {{"3", 3}, {"  2x", 2}, {"abc", 0}, {"", 0}, {"0", 0}, {"-2", 0}, {"12abc", 12}};
    for (const auto& t : texts)
        EXPECT_EQ(parseMaxScale(t.text), t.scale) << '"' << t.text << '"';

    int count = kModeConfirmSeconds;
    std::vector<int> shown;
    while (modeConfirmTick(count) > 0)
        shown.push_back(count);
    EXPECT_EQ(shown.size(), 9u) << "9 shown after the first 10, the tenth tick ends it";
    EXPECT_EQ(shown.front(), 9);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(modeConfirmTick(count), 0);
}

// The mode list: only 16, 24 and 32 bits at 640 x 480 or more, padded texts, the common sizes
// that fit the desktop and the desktop itself once.
TEST(VideoDialogs, FullScreenModeListFitsTheDesktop) {
    EXPECT_FALSE(videoModeListed(640, 480, 8));
    EXPECT_TRUE(videoModeListed(640, 480, 16));
    EXPECT_FALSE(videoModeListed(639, 480, 32));
    EXPECT_FALSE(videoModeListed(640, 479, 24));
    EXPECT_EQ(videoModeItemText(640, 480, 16), " 640x 480x16");
    EXPECT_EQ(videoModeItemText(1920, 1080, 32), "1920x1080x32");

    const struct {
        int width, height, depth;
        std::vector<std::string> texts;
    } cases[] = {
        {1024, 768, 32, {" 640x 480x32", " 800x 600x32", "1024x 768x32"}},
        {1000, 700, 16, {" 640x 480x16", " 800x 600x16", "1000x 700x16"}},
        {1024, 768, 8, {}},
        {600, 400, 32, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const ListedVideoMode& m : fullScreenModeList(c.width, c.height, c.depth)) {
            texts.push_back(m.text);
            EXPECT_EQ(m.text, videoModeItemText(int((m.mode >> 12) & 0xFFF), int(m.mode & 0xFFF),
                                                int(m.mode >> 24)));
        }
        EXPECT_EQ(texts, c.texts) << c.width << "x" << c.height << "x" << c.depth;
    }
}
