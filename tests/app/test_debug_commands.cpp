/*
 * Drives the four viewer commands through a CommandTable whose hooks come from a RecordingHooks
 * object. The fixture registers the commands first, then the tests set appCore.videoMode, ask
 * update whether an item is enabled, run it with execute and compare the recorded windows with
 * kViewers.
 */
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/debug_commands.h"
#include "recording_hooks.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

class DebugViewerCommands : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        addDebugViewerCommands(table, recorder.hooks());
    }
    RecordingHooks recorder;
    CommandTable table;
};

const struct {
    int id;
    ViewerWindow window;
} kViewers[] = {
    {cmd::PaletteViewer, ViewerWindow::Palette},
    {cmd::MapViewer, ViewerWindow::Map},
    {cmd::TileViewer, ViewerWindow::Tile},
    {cmd::OamViewer, ViewerWindow::Oam},
};

TEST_F(DebugViewerCommands, EachItemOpensANewViewerInWindowModesOnly) {
    for (const auto& v : kViewers) {
        SCOPED_TRACE(v.id);
        recorder.viewers.clear();
        // Without a game too: the window shows nothing until one runs.
        appCore.videoMode = 0;
        EXPECT_TRUE(table.update(v.id).enabled);
        EXPECT_FALSE(table.isCheckable(v.id));
        // Twice: two independent windows.
        EXPECT_TRUE(table.execute(v.id));
        EXPECT_TRUE(table.execute(v.id));
        ASSERT_EQ(recorder.viewers.size(), 2u);
        EXPECT_EQ(recorder.viewers[0], v.window);
        EXPECT_EQ(recorder.viewers[1], v.window);
        for (int mode : {4, 5, 7}) {
            appCore.videoMode = mode;
            EXPECT_FALSE(table.update(v.id).enabled) << mode;
            EXPECT_FALSE(table.execute(v.id));
        }
        appCore.videoMode = 3;
        EXPECT_TRUE(table.update(v.id).enabled);
        // Still two: the refused runs in modes 4, 5 and 7 reached no hook, and update in mode 3
        // opens nothing by itself.
        EXPECT_EQ(recorder.viewers.size(), 2u);
    }
}

TEST_F(DebugViewerCommands, ItemsWithoutAWindowHookDoNothing) {
    CommandTable bare;
    // With empty hooks execute still returns true, so true means the command was accepted, not
    // that a window opened.
    addDebugViewerCommands(bare, CommandHooks{});
    for (const auto& v : kViewers)
        EXPECT_TRUE(bare.execute(v.id));
}

} // namespace
