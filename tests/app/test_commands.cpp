// The window's command layer without a window: the id names against the menu template, the
// command table's toggles, game gate and marks, the hooks the window installs, and the
// rules of the file, state, rewind, video, options, tools and help commands through a
// recording hooks struct. (The movie commands have their own tests.)
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ArchiveFile.h"
#include "app/command_hooks.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/drivers/DisplayShared.h"
#include "app/file_commands.h"
#include "app/game_files.h"
#include "app/help_commands.h"
#include "app/language.h"
#include "app/menu_template.h"
#include "app/options_commands.h"
#include "app/preferences.h"
#include "app/ram_tool_commands.h"
#include "app/rewind_commands.h"
#include "app/rom_session.h"
#include "app/state_commands.h"
#include "app/tools_commands.h"
#include "app/video_commands.h"
#include "gba/debug_print.h"
#include "gba/machine_ops.h"
#include "recording_hooks.h"
#include "shell_fixture.h"

namespace {

// Collects the ids from the parsed built-in template. A set drops repeats, so an id used by two
// items counts once.
std::set<int> templateIds() {
    std::set<int> ids;
    walkMenuItems(parseMenuTemplate(builtInMenuTemplate()),
                  [&](const MenuNode& node) { ids.insert(node.id); });
    return ids;
}

} // namespace

// Every item of the built-in menu has its name in command_ids.h, and every name of a menu
// item is an item of the menu; the commands without an item are in no menu.
TEST(CommandIds, NameEveryItemOfTheMenuOnce) {
    const std::set<int> menu = templateIds();
    const std::set<int> named(std::begin(cmd::kMenuItems), std::end(cmd::kMenuItems));
    // The set is smaller than the array if two names share an id, so equal sizes prove the names
    // distinct.
    EXPECT_EQ(named.size(), std::size(cmd::kMenuItems)) << "a name given twice";
    // The two loops check opposite directions: the first finds a menu item without a name, the
    // second a name whose item has gone from the menu.
    for (int id : menu)
        EXPECT_TRUE(named.count(id)) << id << " of the menu has no name";
    for (int id : named)
        EXPECT_TRUE(menu.count(id)) << id << " is named as a menu item but is not one";
    for (int id : cmd::kNotInMenu)
        EXPECT_FALSE(menu.count(id) || named.count(id)) << id;
}

// Drives a bare CommandTable with commands bound to local variables, so the table's own rules are
// tested apart from the real commands.
TEST(CommandTable, TogglesChoicesTheGameGateAndMarks) {
    CommandTable t;
    bool flag = false;
    u8 byteFlag = 1;
    int field = 0, afters = 0;
    // The last argument runs after the flag has changed; afters counts those runs for commands 1
    // and 3.
    t.addToggle(1, flag, [&] { afters++; });
    t.addToggle(2, byteFlag, {}, kNeedsGame);
    t.addChoice(3, field, 7, [&] { afters++; });
    t.add(4, [](int) {});
    // A plain command has no value from which a mark could follow, so kCheckable is what makes it
    // checkable; command 4, without it, is not.
    t.add(
        5, [](int) {}, {}, kCheckable);

    // romLoaded is a global and this test has no fixture to put it back, so it is saved here and
    // restored once the gate has been tried.
    const int savedRom = romLoaded;
    romLoaded = 0;
    EXPECT_TRUE(t.execute(1));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(t.update(1).checked);
    EXPECT_FALSE(t.update(2).enabled) << "no game";
    // The gate holds for execution as well as for display: the call reports false and the flag
    // keeps its 1.
    EXPECT_FALSE(t.execute(2));
    EXPECT_EQ(byteFlag, 1);
    romLoaded = 1;
    EXPECT_TRUE(t.execute(2));
    EXPECT_EQ(byteFlag, 0);
    EXPECT_FALSE(t.update(2).checked);
    EXPECT_TRUE(t.execute(2));
    // The flag went 1, 0, 1. A bitwise inversion of the byte would have given 255 here.
    EXPECT_EQ(byteFlag, 1) << "a byte flag is 0 or 1";
    romLoaded = savedRom;

    EXPECT_FALSE(t.update(3).checked);
    EXPECT_TRUE(t.execute(3));
    // A choice stores its fixed value, 7, instead of flipping; its mark compares the field with
    // that value, so it was unmarked while the field was 0.
    EXPECT_EQ(field, 7);
    EXPECT_TRUE(t.update(3).checked);
    // One run from toggle 1 and one from choice 3. Toggle 2 was executed twice but was given no
    // callback.
    EXPECT_EQ(afters, 2);

    for (int id : {1, 2, 3, 5})
        EXPECT_TRUE(t.isCheckable(id)) << id;
    // Id 6 was not added at all: asking about an unknown id gives false.
    for (int id : {4, 6})
        EXPECT_FALSE(t.isCheckable(id)) << id;
}

// The window installs its hooks once: the shell's function pointers then reach the struct,
// an empty member leaves its pointer null, and clearing empties them all.
TEST(CommandHooks, InstallPointsTheShellHooksAtTheStruct) {
    RecordingHooks r;
    CommandHooks h = r.hooks();
    int archiveAsked = 0;
    // Replaces the recorder's hook with one that counts its calls and returns a fixed 3, so the
    // test can see both the call and its result pass through the shell's pointer.
    h.chooseArchiveMember = [&](const ArchiveFile&, const std::vector<ArchiveCandidate>&) {
        archiveAsked++;
        return 3;
    };
    // The result depends on the argument, 4 games giving 3, which shows that the count reaches the
    // hook.
    h.chooseCodeFileGame = [](const std::string&, int games) { return games - 1; };
    installCommandHooks(h);
    // These are assertions that stop the test, because the pointers are called further down and a
    // null one would crash.
    ASSERT_NE(archiveMemberChooser, nullptr);
    ASSERT_NE(languageChooser, nullptr);
    ASSERT_NE(menuReloader, nullptr);
    ASSERT_NE(romSessionHooks.redraw, nullptr);
    ASSERT_NE(codeFileGameChooser, nullptr);
    EXPECT_EQ(archiveWarningBox, nullptr) << "not given";
    EXPECT_EQ(displaySettings.pickDirectDrawMode, nullptr) << "not given";
    const ArchiveFile file("/games/a.zip", "a.zip");
    EXPECT_EQ(archiveMemberChooser(file, {}), 3);
    EXPECT_EQ(archiveAsked, 1);
    EXPECT_EQ(codeFileGameChooser("x.spc", 4), 3);
    menuReloader();
    romSessionHooks.redraw();
    EXPECT_FALSE(languageChooser());
    // The recorder logs its own hooks in call order. The archive and code file choosers are
    // missing from the list because the test put its own lambdas in their place.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"reloadMenu", "redraw", "chooseLanguage"}));

    // The installed hooks refer to locals of this test, r and archiveAsked, so the global pointers
    // must be emptied before these go out of scope.
    clearCommandHooks();
    EXPECT_EQ(archiveMemberChooser, nullptr);
    EXPECT_EQ(languageChooser, nullptr);
    EXPECT_EQ(menuReloader, nullptr);
    EXPECT_EQ(romSessionHooks.redraw, nullptr);
    EXPECT_EQ(codeFileGameChooser, nullptr);
}

namespace {

// A display that records what the commands ask of it.
class RecordingDisplay : public IDisplay {
public:
    bool startOutput() override { return true; }
    void stopOutput() override {}
    void presentFrame() override {}
    void yieldToGdi() override { calls.push_back("yieldToGdi"); }
    void blankScreen() override { calls.push_back("blankScreen"); }
    void applyDriverOption(const char* name, int value) override {
        // Option and value are joined into one string, such as "d3dFilter=1", so a test can
        // compare a whole call at once.
        calls.push_back(std::string(name) + "=" + std::to_string(value));
    }
    DisplayDriverType queryDriverType() override { return DISPLAY_DIRECTDRAW; }
    // Stands in for the mode dialog and returns what the test put in picked. The driver argument
    // may be null; otherwise it is set to null, meaning that no particular driver was chosen.
    PackedScreenMode pickFullScreenMode(DisplayDriverGuid** driver) override {
        calls.push_back("pickFullScreenMode");
        if (driver) *driver = nullptr;
        return picked;
    }
    std::vector<std::string> calls;
    // Starts as a cancelled dialog, so a test must set a mode to get past the choice.
    PackedScreenMode picked = kScreenModeCancelled;
};

// At namespace scope because the lambdas in SetUp capture nothing and so cannot reach fixture
// members. SetUp sets both back to 0, since they outlive each test.
int batteryLoads = 0, resets = 0;

// Builds one table with the real commands of eight groups and connects it to a recording window
// and display. Tests run a command by id, then look at the global settings and at the recorded
// calls. The active machine is swapped for stubs, so a battery load or a reset is just counted.
class CommandRulesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        savedMachine = activeMachine;
        savedRom = romLoaded;
        // Starts from an empty set of operations and fills in the two that the tests count; the
        // real machine comes back in TearDown.
        activeMachine = MachineOps{};
        activeMachine.loadBatteryFile = [](const char*) {
            batteryLoads++;
            return true;
        };
        activeMachine.reset = [] { resets++; };
        batteryLoads = resets = 0;
        // Tests begin without a game. A command behind the game gate would be refused, so tests
        // that need one set romLoaded to 1 themselves.
        romLoaded = 0;
        recorder.runningDisplay = &display;
        const CommandHooks hooks = recorder.hooks();
        addFileCommands(table, hooks);
        addStateCommands(table, hooks);
        addRewindCommands(table, hooks);
        addVideoCommands(table, hooks);
        addOptionsCommands(table, hooks);
        addToolsCommands(table, hooks);
        addHelpCommands(table, hooks);
        addRamToolCommands(table, hooks);
    }
    void TearDown() override {
        // The machine and the game flag are globals shared with other tests, so they are put back
        // before the base fixture cleans up.
        activeMachine = savedMachine;
        romLoaded = savedRom;
        ShellTest::TearDown();
    }
    // Asks the table afresh at each call, so a global changed by the test shows in the next answer
    // without any refresh step.
    CommandUiState ui(int id) const { return table.update(id); }

    MachineOps savedMachine{};
    int savedRom = 0;
    RecordingDisplay display;
    RecordingHooks recorder;
    CommandTable table;
};

} // namespace

// Which items are enabled without a game and with one (no states, no movie, a window).
TEST_F(CommandRulesTest, EnableRulesFollowTheGame) {
    // The two flags are indexed by romLoaded: {false, true} is an item that needs a game. {false,
    // false} marks items that lack something else as well, such as a saved state, a rewind point
    // or a running search.
    const struct {
        int id;
        bool enabled[2]; // no game, game
    } rows[] = {
        {cmd::OpenGbaRom, {true, true}},
        {cmd::OpenGbxRom, {true, true}},
        {cmd::ClearRecentRoms, {true, true}},
        {cmd::RecentRom1, {false, false}}, // the list is empty
        {cmd::FrameAdvance, {false, true}},
        {cmd::Reset, {false, true}},
        {cmd::Close, {false, true}},
        {cmd::RomInformation, {false, true}},
        {cmd::Exit, {true, true}},
        {cmd::RamSearch, {true, true}},
        {cmd::RamWatch, {true, true}},
        {cmd::LoadSlot1, {false, false}}, // no state saved
        {cmd::SaveSlot1, {false, true}},
        {cmd::SaveSlot10, {false, true}},
        {cmd::SaveCurrentSlot, {false, true}},
        {cmd::SaveOldestSlot, {false, true}},
        {cmd::LoadMostRecentSlot, {false, false}},
        {cmd::SelectSlot3, {true, true}},
        {cmd::IncreaseCurrentSlot, {true, true}},
        {cmd::LoadStateFromFile, {false, true}},
        {cmd::SaveStateToFile, {false, true}},
        {cmd::ImportBatteryFile, {false, true}},
        {cmd::ImportSharkSnapshot, {false, true}},
        {cmd::ExportBatteryFile, {false, true}},
        {cmd::ExportSharkSnapshot, {false, true}},
        {cmd::ScreenshotCapture, {false, true}},
        {cmd::Rewind, {false, false}}, // the ring is empty
        {cmd::RewindSettings, {true, true}},
        {cmd::FrameSearch, {false, true}},
        {cmd::FrameSearchPrevious, {false, false}}, // no search runs
        {cmd::FrameSearchEnd, {false, true}},
        {cmd::FullScreenHideMenu, {false, false}}, // in a window
        {cmd::FullScreenMaxScale, {true, true}},
        {cmd::TextDisplayOptions, {true, true}},
        {cmd::Directories, {true, true}},
        {cmd::Faq, {true, true}},
        {cmd::About, {true, true}},
        {cmd::AgbPrint, {true, true}},
    };
    // The loop variable is both the value of romLoaded and the column of the table.
    for (int game = 0; game < 2; game++) {
        romLoaded = game;
        for (const auto& row : rows)
            EXPECT_EQ(ui(row.id).enabled, row.enabled[game]) << row.id << " game " << game;
    }
    // With a game loaded, the machine kind alone decides here: the same item was enabled for kind
    // 0.
    machineKind = 1;
    romLoaded = 1;
    EXPECT_FALSE(ui(cmd::ExportSharkSnapshot).enabled) << "GBA games only";
    // Mode 4 is a full-screen mode. The item was disabled in both columns above because a window
    // was in use.
    appCore.videoMode = 4;
    EXPECT_TRUE(ui(cmd::FullScreenHideMenu).enabled);
}

// The items with a check or radio mark are exactly these: the window builds them so.
TEST_F(CommandRulesTest, CheckableItems) {
    // Ranges such as the slots, window sizes and layers are represented by their ends, not by each
    // id.
    const std::set<int> checkable = {cmd::LockRecentRoms,
                                     cmd::Pause,
                                     cmd::FrameAdvanceAccountsForLag,
                                     cmd::SelectSlot1,
                                     cmd::SelectSlot10,
                                     cmd::MakeCurrentOnLoad,
                                     cmd::MakeRecentOnLoad,
                                     cmd::MakeCurrentOnSave,
                                     cmd::AutoLoadMostRecent,
                                     cmd::ShowSlotTimestamps,
                                     cmd::FrameSearch,
                                     cmd::RenderGdi,
                                     cmd::RenderOpenGL,
                                     cmd::DDrawEmulationOnly,
                                     cmd::DDrawVsync,
                                     cmd::D3DNearest,
                                     cmd::GlQuads,
                                     cmd::WindowSize1x,
                                     cmd::WindowSize4x,
                                     cmd::FullScreen320,
                                     cmd::FullScreen800,
                                     cmd::OtherFullScreen,
                                     cmd::FullScreenIgnoreRatio,
                                     cmd::FullScreenAutoHideMenu,
                                     cmd::DisableSfx,
                                     cmd::LayerBg0,
                                     cmd::LayerObjWin,
                                     cmd::DisableStatusMessages,
                                     cmd::ShowSpeedNone,
                                     cmd::ShowSpeedDetailed,
                                     cmd::ShowSpeedTransparent,
                                     cmd::FrameCounter,
                                     cmd::LagCounter,
                                     cmd::ExtraCounter,
                                     cmd::InputDisplay,
                                     cmd::AlwaysOnTop,
                                     cmd::EnableBackgroundInput,
                                     cmd::PauseWhenInactive,
                                     cmd::PriorityHighest,
                                     cmd::PriorityBelowNormal,
                                     cmd::PreferArchiveFilename,
                                     cmd::PreferLogicalRomFilename,
                                     cmd::LanguageSystem,
                                     cmd::LanguageOther,
                                     cmd::CaptureFormatPng,
                                     cmd::CaptureFormatBmp,
                                     cmd::AgbPrint};
    for (int id : checkable)
        EXPECT_TRUE(table.isCheckable(id)) << id;
    // Several of these stand close to a checkable item: FrameSearchEnd to FrameSearch,
    // ExtraCounterReset to ExtraCounter, FullScreenHideMenu to FullScreenAutoHideMenu. They act
    // once and hold no state to mark.
    for (int id : {cmd::OpenGbaRom, cmd::RecentRom1, cmd::LoadSlot1, cmd::SaveSlot1, cmd::Reset,
                   cmd::Rewind, cmd::FrameSearchEnd, cmd::FullScreenMaxScale,
                   cmd::FullScreenHideMenu, cmd::ExtraCounterReset, cmd::Directories, cmd::About})
        EXPECT_FALSE(table.isCheckable(id)) << id;
}

// A toggle flips its setting and its mark shows it; a second use flips it back.
TEST_F(CommandRulesTest, TogglesFlipTheirSetting) {
    // With a game loaded the gate refuses none of the rows. Machine kind 1 still has the layer
    // LayerBg0, so that row can run too.
    romLoaded = 1;
    machineKind = 1;
    // The settings have different types, bools, integers and one bit of a mask, so each row reads
    // its own through a function that gives a plain bool.
    const struct {
        int id;
        std::function<bool()> value;
    } rows[] = {
        {cmd::LockRecentRoms, [] { return appCore.recentFreeze; }},
        {cmd::FrameAdvanceAccountsForLag, [] { return nextframeAccountForLag != 0; }},
        {cmd::MakeCurrentOnLoad, [] { return appCore.loadMakesCurrent; }},
        {cmd::MakeRecentOnLoad, [] { return appCore.loadMakesRecent; }},
        {cmd::MakeCurrentOnSave, [] { return appCore.saveMakesCurrent; }},
        {cmd::AutoLoadMostRecent, [] { return appCore.autoLoadMostRecent; }},
        {cmd::ShowSlotTimestamps, [] { return appCore.showSlotTime; }},
        {cmd::DDrawEmulationOnly, [] { return appCore.ddrawEmulationOnly; }},
        {cmd::DDrawVideoMemory, [] { return appCore.ddrawUseVideoMemory; }},
        {cmd::DDrawTripleBuffering, [] { return appCore.tripleBuffering; }},
        {cmd::DDrawVsync, [] { return appCore.vsync; }},
        {cmd::FullScreenAutoHideMenu, [] { return appCore.autoHideMenu; }},
        {cmd::DisableStatusMessages, [] { return appCore.disableStatus; }},
        {cmd::ShowSpeedTransparent, [] { return appCore.showSpeedTransparent; }},
        {cmd::FrameCounter, [] { return showFrameCounter != 0; }},
        {cmd::LagCounter, [] { return showLagCounter != 0; }},
        {cmd::ExtraCounter, [] { return showExtraCounter != 0; }},
        {cmd::InputDisplay, [] { return showInputDisplay != 0; }},
        {cmd::EnableBackgroundInput, [] { return appCore.enableBackgroundInput; }},
        {cmd::PauseWhenInactive, [] { return appCore.pauseWhenInactive; }},
        {cmd::AgbPrint, [] { return agbPrintEnabled != 0; }},
        {cmd::Pause, [] { return emulationPaused != 0; }},
        {cmd::DisableSfx, [] { return disableSfx != 0; }},
        {cmd::LayerBg0, [] { return (userLayerMask & 0x100) != 0; }},
    };
    for (const auto& row : rows) {
        // The comparison is with the value found, not with a fixed one, so the test does not
        // depend on the defaults. The second run also leaves the setting as it was for the rows
        // that follow.
        const bool before = row.value();
        ASSERT_TRUE(table.execute(row.id)) << row.id;
        EXPECT_NE(row.value(), before) << row.id;
        EXPECT_EQ(ui(row.id).checked, row.value()) << row.id;
        ASSERT_TRUE(table.execute(row.id)) << row.id;
        EXPECT_EQ(row.value(), before) << row.id;
    }
    // The recorder is not cleared between rows, so this looks back over the whole loop.
    EXPECT_TRUE(recorder.called("syncDriverSettings")) << "the drivers read the DDraw options";
}

// A radio item stores its value and only the item of the stored value is marked.
TEST_F(CommandRulesTest, RadioItemsStoreTheirValue) {
    // The ids of a group follow one another in the order of their values, so the stored value is
    // firstValue + id - first: SelectSlot10 is nine ids after SelectSlot1 and stores 9. Inserting
    // an id into a group or changing the order would break this.
    const struct {
        int first, last;
        int* field;
        int firstValue;
    } groups[] = {
        {cmd::ShowSpeedNone, cmd::ShowSpeedDetailed, &appCore.showSpeed, 0},
        {cmd::PriorityHighest, cmd::PriorityBelowNormal, &appCore.priority, 0},
        {cmd::PreferArchiveFilename, cmd::PreferLogicalRomFilename, &appCore.filenamePreference, 0},
        {cmd::CaptureFormatPng, cmd::CaptureFormatBmp, &appCore.captureFormat, 0},
        {cmd::SelectSlot1, cmd::SelectSlot10, &appCore.currentSlot, 0},
    };
    // Goes from the last item down to the first, so each step must change the field and the group
    // ends on its first value.
    for (const auto& g : groups)
        for (int id = g.last; id >= g.first; id--) {
            ASSERT_TRUE(table.execute(id)) << id;
            EXPECT_EQ(*g.field, g.firstValue + id - g.first) << id;
            // Looks at the whole group after each choice, which catches an old mark that stays as
            // well as a new one that is missing.
            for (int other = g.first; other <= g.last; other++)
                EXPECT_EQ(ui(other).checked, other == id) << id << " marks " << other;
        }
    // The options the display driver applies go to the running display.
    const struct {
        int id;
        const char* option;
    } options[] = {{cmd::D3DBilinear, "d3dFilter=1"},
                   {cmd::D3DNearest, "d3dFilter=0"},
                   {cmd::GlBilinear, "glFilter=1"},
                   {cmd::GlTriangle, "glType=0"},
                   {cmd::GlQuads, "glType=1"}};
    for (const auto& o : options) {
        ASSERT_TRUE(table.execute(o.id));
        // Calls pile up over the loop, so the newest one belongs to this row.
        EXPECT_EQ(display.calls.back(), o.option);
        EXPECT_TRUE(ui(o.id).checked);
    }
    // The settings keep the last choice of each kind: Nearest came after Bilinear, giving 0, and
    // Quads after Triangle, giving 1.
    EXPECT_EQ(appCore.d3dFilter, 0);
    EXPECT_EQ(appCore.glFilter, 1);
    EXPECT_EQ(appCore.glType, 1);
}

// The commands that open a dialog or ask the window: which hook each one calls.
TEST_F(CommandRulesTest, DialogAndWindowCommandsGoThroughTheHooks) {
    romLoaded = 1;
    // FullScreenHideMenu is disabled in a window and would be refused, so the table runs in a
    // full-screen mode.
    appCore.videoMode = 5;
    appCore.titlePrefix = "Zub";
    // The dialog column counts just for the showDialog rows; the {} in the others is a filler that
    // is not compared.
    const struct {
        int id;
        const char* call;
        CommandDialog dialog;
    } rows[] = {
        {cmd::RomInformation, "showDialog", CommandDialog::RomInformation},
        {cmd::BugReport, "showDialog", CommandDialog::BugReport},
        {cmd::About, "showDialog", CommandDialog::About},
        {cmd::TextDisplayOptions, "showDialog", CommandDialog::TextOptions},
        {cmd::Directories, "showDialog", CommandDialog::Directories},
        {cmd::Associate, "showDialog", CommandDialog::Associate},
        {cmd::FullScreenMaxScale, "showDialog", CommandDialog::FullScreenMaxScale},
        {cmd::Exit, "closeWindow", {}},
        {cmd::RamSearch, "openRamSearch", {}},
        {cmd::RamWatch, "openRamWatch", {}},
        {cmd::Faq, "openFaqPage", {}},
        {cmd::FullScreenHideMenu, "toggleMenuBar", {}},
        {cmd::RenderOpenGL, "changeRenderMethod", {}},
        {cmd::AlwaysOnTop, "setStayOnTop on", {}},
        {cmd::ShowSpeedNone, "setTitle Zub", {}}, // the speed leaves the title
    };
    for (const auto& row : rows) {
        recorder.calls.clear();
        recorder.dialogs.clear();
        ASSERT_TRUE(table.execute(row.id)) << row.id;
        // Compares the complete list, so a second hook call by the same command would fail as
        // well.
        EXPECT_EQ(recorder.calls, std::vector<std::string>{row.call}) << row.id;
        if (std::string(row.call) == "showDialog") {
            EXPECT_EQ(recorder.dialogs, std::vector<CommandDialog>{row.dialog}) << row.id;
        }
    }
    // Left by the RenderOpenGL row: besides calling the hook, the command stores its method, 3.
    EXPECT_EQ(appCore.renderMethod, 3);
}

// Every file dialog of the commands: its type list, title, proposal and mode; a cancelled
// dialog does nothing more.
TEST_F(CommandRulesTest, FileChoicesOfTheCommands) {
    romLoaded = 1;
    machineKind = 0;
    // The proposals are made from this name: its folder is dropped where needed and .gba gives way
    // to the type's extension, as in zelda.sgm or zelda.sav.
    appCore.loadedRomFileName = "/games/zelda.gba";
    // An empty nameEnd matches any proposal, so those rows leave the name open. The snapshot
    // export gives the whole path, which pins the folder too.
    const struct {
        int id;
        int filterId, titleId, filterIndex;
        const char* defaultExtension;
        bool save;
        const char* nameEnd; // the proposed name ends so
    } rows[] = {
        {cmd::OpenGbaRom, 104, 84, 0, "ROM", false, ""},
        {cmd::OpenGbxRom, 104, 84, 0, "ROM", false, ""},
        {cmd::LoadStateFromFile, 105, 85, 0, "SGM", false, "zelda.sgm"},
        {cmd::SaveStateToFile, 105, 85, 0, "SGM", true, "zelda.sgm"},
        {cmd::ImportBatteryFile, 110, 111, 0, "SAV", false, "zelda.sav"},
        {cmd::ExportBatteryFile, 110, 111, 1, "SAV", true, "zelda.sav"},
        {cmd::ImportSharkSnapshot, 108, 109, 0, "", false, ""},
        {cmd::ExportSharkSnapshot, 108, 109, 1, "SPS", true, "/prog/zelda.sps"},
        {cmd::ScreenshotCapture, 107, 91, 1, "PNG", true, "zelda.png"},
    };
    // An empty file name is the cancelled dialog. With it, a list of calls holding just chooseFile
    // proves that nothing was asked or done afterwards.
    recorder.file = {}; // cancelled
    for (const auto& row : rows) {
        recorder.calls.clear();
        recorder.fileChoices.clear();
        ASSERT_TRUE(table.execute(row.id)) << row.id;
        ASSERT_EQ(recorder.calls, std::vector<std::string>{"chooseFile"}) << row.id;
        const FileChoice& c = recorder.fileChoices[0];
        EXPECT_EQ(c.filterId, row.filterId) << row.id;
        EXPECT_EQ(c.titleId, row.titleId) << row.id;
        EXPECT_EQ(c.filterIndex, row.filterIndex) << row.id;
        EXPECT_EQ(c.defaultExtension, row.defaultExtension) << row.id;
        EXPECT_EQ(c.save, row.save) << row.id;
        const std::string end = row.nameEnd;
        // The size is tested first because the subtraction is unsigned: a proposal shorter than
        // the ending would wrap to a huge offset and compare would throw.
        EXPECT_TRUE(c.initialName.size() >= end.size() &&
                    c.initialName.compare(c.initialName.size() - end.size(), end.size(), end) == 0)
            << row.id << ": " << c.initialName;
    }
    // The stored capture format counts from 0 and the dialog's filter from 1, so format 1
    // preselects filter 2 and brings its extension along.
    appCore.captureFormat = 1;
    ASSERT_TRUE(table.execute(cmd::ScreenshotCapture));
    EXPECT_EQ(recorder.fileChoices.back().filterIndex, 2) << "BMP first";
    EXPECT_EQ(recorder.fileChoices.back().defaultExtension, "BMP");
    // The type list follows the machine kind: the same command asked for 108 with kind 0.
    machineKind = 1;
    ASSERT_TRUE(table.execute(cmd::ImportSharkSnapshot));
    EXPECT_EQ(recorder.fileChoices.back().filterId, 112) << "the Game Boy's snapshot types";
}

// Importing replaces the save memory and resets: the question comes first and No keeps
// everything; the snapshot export hands the chosen file and the game's title to its dialog.
TEST_F(CommandRulesTest, ImportsAskFirstAndExportsHandOnTheFile) {
    romLoaded = 1;
    // The second member is the type selected in the dialog, here the first one.
    recorder.file = {"/saves/game.sav", 1};
    // This is the reply that the recorder gives to the question hooks; false stands for Cancel
    // here.
    recorder.answer = false;
    ASSERT_TRUE(table.execute(cmd::ImportBatteryFile));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chooseFile", "askOkCancel"}));
    EXPECT_EQ(recorder.questions.back(), loadResourceString(115));
    // Neither count has moved, so the question came before the first change to the machine.
    EXPECT_EQ(batteryLoads, 0);
    EXPECT_EQ(resets, 0);
    recorder.answer = true;
    ASSERT_TRUE(table.execute(cmd::ImportBatteryFile));
    EXPECT_EQ(batteryLoads, 1);
    // The stub reports a successful load, and one reset follows it. The counts also show that the
    // refused attempt added nothing.
    EXPECT_EQ(resets, 1);

    // The two import runs left their calls behind; without this the size check below would count
    // them too.
    recorder.calls.clear();
    recorder.file = {"/prog/snap.sps", 1};
    ASSERT_TRUE(table.execute(cmd::ExportSharkSnapshot));
    ASSERT_EQ(recorder.calls.size(), 2u);
    // rfind with position 0 can match just at the start, so this tests for a prefix. The game's
    // title after the path is left open.
    EXPECT_EQ(recorder.calls[1].rfind("exportSharkSnapshot /prog/snap.sps", 0), 0u);
}

// The ROM dialog: the chosen file becomes the game to open, and the type and the folder
// are remembered for the next time.
TEST_F(CommandRulesTest, RomChoiceRemembersTypeAndFolder) {
    // The 2 is the type picked in the dialog and is what selectedFilter must hold afterwards.
    recorder.file = {"/games/gb/tetris.gb", 2};
    ASSERT_TRUE(chooseRomFile(recorder.hooks(), true));
    EXPECT_EQ(appCore.romFileName, "/games/gb/tetris.gb");
    // The default of -1 cannot be mistaken for the stored 2, so a missing key would show.
    EXPECT_EQ(readIntPreference("selectedFilter", -1), 2);
    EXPECT_EQ(readTextPreference("gbromDir", ""), "/games/gb");
    // The folder is stored after the choice, so this first dialog still opened in the fallback
    // folder.
    EXPECT_EQ(recorder.fileChoices.back().initialDirectory, "/prog") << "no folder yet";
    ASSERT_TRUE(chooseRomFile(recorder.hooks(), false));
    EXPECT_EQ(recorder.fileChoices.back().initialDirectory, "/games/gb")
        << "the other kind's folder until this one has its own";
    recorder.file = {};
    // A marker value: a cancelled dialog must return false and leave the name of the game to open
    // as it was.
    appCore.romFileName = "kept";
    EXPECT_FALSE(chooseRomFile(recorder.hooks(), false));
    EXPECT_EQ(appCore.romFileName, "kept");
}

// Clear asks Yes/No; No keeps the list. Renamed items carry their text without the shortcut
// (the window adds that).
TEST_F(CommandRulesTest, RecentListAndRenamedItems) {
    // Two entries, so the first recent item has a game behind it and the third has none.
    appCore.recentRoms = {"/games/a.gba", "/games/b.gba"};
    recorder.answer = false;
    ASSERT_TRUE(table.execute(cmd::ClearRecentRoms));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"askYesNo"});
    EXPECT_EQ(recorder.questions.back(), "Really clear your recent ROMs list?");
    EXPECT_EQ(appCore.recentRoms.size(), 2u);
    const CommandUiState first = ui(cmd::RecentRom1);
    bool enabled = false;
    EXPECT_TRUE(first.hasText);
    // The entry number counts from 1. The second argument is an output that the call needs, and it
    // is not checked here.
    EXPECT_EQ(first.text, recentItemText(1, enabled));
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(ui(cmd::RecentRom3).enabled);
    recorder.answer = true;
    ASSERT_TRUE(table.execute(cmd::ClearRecentRoms));
    EXPECT_TRUE(appCore.recentRoms.empty());

    // Slots are numbered from 1 and the ids of each menu run on from its first, so slot 10 is
    // LoadSlot1 + 9. The load, save and select menus must show the same text for a slot.
    for (int slot = 1; slot <= 10; slot++) {
        EXPECT_EQ(ui(cmd::LoadSlot1 + slot - 1).text, formatSlotMenuText(slot));
        EXPECT_EQ(ui(cmd::SaveSlot1 + slot - 1).text, formatSlotMenuText(slot));
        EXPECT_EQ(ui(cmd::SelectSlot1 + slot - 1).text, formatSlotMenuText(slot));
    }
    // The text of these items is not fixed here, just that the table supplies one to replace the
    // template's.
    for (int id : {cmd::LoadCurrentSlot, cmd::SaveCurrentSlot, cmd::LoadMostRecentSlot,
                   cmd::SaveOldestSlot, cmd::IncreaseCurrentSlot, cmd::DecreaseCurrentSlot})
        EXPECT_TRUE(ui(id).hasText) << id;
}

// A new full-screen mode is confirmed once the command is over: with the surface back-end
// a refusal goes back to the 2x window; a window size asks nothing.
TEST_F(CommandRulesTest, FullScreenModesAreConfirmedAfterTheCommand) {
    // Set-up for the confirmation with the surface back-end; the display is then expected to get
    // yieldToGdi as its first call.
    appCore.renderMethod = DISPLAY_DIRECTDRAW;
    appCore.tripleBuffering = true;
    fullScreenModeAvailable[1] = true;
    ASSERT_TRUE(table.execute(cmd::FullScreen640));
    EXPECT_EQ(recorder.videoModes, std::vector<int>{5});
    EXPECT_FALSE(recorder.called("keepVideoMode")) << "not while the menu is open";
    // The recorder notes the requested mode but does not apply it, so the test must do the
    // window's part before the delayed work reads the mode.
    appCore.videoMode = 5; // as the window applied it
    recorder.keepMode = false;
    // Runs the work that the command put off until the menu has closed; the question about keeping
    // the mode is part of it.
    recorder.runLater();
    EXPECT_TRUE(recorder.called("keepVideoMode"));
    EXPECT_EQ(display.calls.front(), "yieldToGdi") << "the frame goes to the desktop surface";
    // Mode 5 was requested by the command and mode 1, the 2x window, by the refusal.
    EXPECT_EQ(recorder.videoModes, (std::vector<int>{5, 1}));

    recorder.calls.clear();
    appCore.videoMode = 1;
    ASSERT_TRUE(table.execute(cmd::WindowSize3x));
    // Runs the delayed work here too, so that a question put off until later could not be missed.
    recorder.runLater();
    EXPECT_EQ(recorder.videoModes.back(), 2);
    EXPECT_FALSE(recorder.called("keepVideoMode"));

    // Other Full Screen: the display's choice becomes mode 7; cancelled changes nothing.
    recorder.videoModes.clear();
    // picked still has its initial cancelled value in this first run.
    ASSERT_TRUE(table.execute(cmd::OtherFullScreen));
    EXPECT_TRUE(recorder.videoModes.empty());
    // The colour depth comes first in the packed mode, then width and height. The command takes
    // them apart into the three settings checked below.
    display.picked = packScreenMode(32, 1024, 768);
    ASSERT_TRUE(table.execute(cmd::OtherFullScreen));
    EXPECT_EQ(recorder.videoModes, std::vector<int>{7});
    EXPECT_EQ(appCore.fsWidth, 1024);
    EXPECT_EQ(appCore.fsHeight, 768);
    EXPECT_EQ(appCore.fsColorDepth, 32);
}

// The commands that act at once: frame advance, reset, the extra counter and the slot steps.
TEST_F(CommandRulesTest, PlainCommandsDoTheirWork) {
    // Frame advance and reset are behind the game gate and would be refused without this.
    romLoaded = 1;
    // Begins paused with no step waiting, so both changes are seen: the command lifts the pause
    // and leaves one frame step pending.
    emulationPaused = 1;
    frameStepPending = 0;
    ASSERT_TRUE(table.execute(cmd::FrameAdvance));
    EXPECT_EQ(emulationPaused, 0);
    EXPECT_EQ(frameStepPending, 1);
    frameStepPending = 0;
    ASSERT_TRUE(table.execute(cmd::Reset));
    EXPECT_EQ(resets, 1) << "no movie: the machine resets at once";

    const u32 savedOrigin = frameCounterOrigin;
    // Resetting the extra counter does not touch the frame count. It moves the origin to the
    // current count, so the difference between the two starts again from 0.
    frameCounterOrigin = 0;
    ASSERT_TRUE(table.execute(cmd::ExtraCounterReset));
    EXPECT_EQ(frameCounterOrigin, emulatedFrameCount);
    frameCounterOrigin = savedOrigin;

    // One step up and one down, 0 to 1 to 0, which stays clear of the ends of the slot range.
    appCore.currentSlot = 0;
    ASSERT_TRUE(table.execute(cmd::IncreaseCurrentSlot));
    EXPECT_EQ(appCore.currentSlot, 1);
    ASSERT_TRUE(table.execute(cmd::DecreaseCurrentSlot));
    EXPECT_EQ(appCore.currentSlot, 0);
    EXPECT_TRUE(recorder.calls.empty()) << "none of them asks the window";
}

// Ignore Ratio refits and blanks the screen; the layers of a Game Boy are three.
TEST_F(CommandRulesTest, StretchAndLayers) {
    appCore.videoMode = 2;
    ASSERT_TRUE(table.execute(cmd::FullScreenIgnoreRatio));
    EXPECT_TRUE(appCore.stretch);
    // The refit is made by asking for the current mode again, so the list holds the unchanged 2.
    EXPECT_EQ(recorder.videoModes, std::vector<int>{2});
    EXPECT_EQ(display.calls, std::vector<std::string>{"blankScreen"});
    machineKind = 1;
    // Walks all layer ids between the two ends, so the layers this machine lacks are shown to be
    // disabled, not just left out.
    for (int id = cmd::LayerBg0; id <= cmd::LayerObjWin; id++)
        EXPECT_EQ(ui(id).enabled,
                  id == cmd::LayerBg0 || id == cmd::LayerObj || id == cmd::LayerWin0)
            << id;
}

// Rewind Settings applies the dialog's result; a cancelled dialog changes nothing.
TEST_F(CommandRulesTest, RewindSettingsApplyTheDialogsResult) {
    const int timer = appCore.rewindTimer, slots = appCore.rewindSlots;
    // -1 stands for a cancelled dialog and must be caught before the result is split: all its bits
    // are set, so either half would read as 65535.
    recorder.rewindResult = -1;
    ASSERT_TRUE(table.execute(cmd::RewindSettings));
    EXPECT_EQ(appCore.rewindTimer, timer);
    EXPECT_EQ(appCore.rewindSlots, slots);
    // One integer carries both values: the timer in the low 16 bits and the slot count above them.
    // 5 * 65536 + 12 is 327692, which must come apart into 12 and 5.
    recorder.rewindResult = 12 | (5 << 16);
    ASSERT_TRUE(table.execute(cmd::RewindSettings));
    EXPECT_EQ(appCore.rewindTimer, 12);
    EXPECT_EQ(appCore.rewindSlots, 5);
}

// UI Language > Other: a cancelled dialog takes the item and reloads the menu; the System
// and English items are marked by the language kind.
TEST_F(CommandRulesTest, OtherLanguageCancelledStillTakesTheItem) {
    appCore.language = 1;
    EXPECT_TRUE(ui(cmd::LanguageEnglish).checked);
    // Makes the language dialog report that nothing was chosen.
    recorder.languageChosen = false;
    ASSERT_TRUE(table.execute(cmd::LanguageOther));
    // The menu is reloaded after the dialog has returned, not before.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chooseLanguage", "reloadMenu"}));
    EXPECT_EQ(appCore.language, 2);
    // The mark follows appCore.language, which went from 1 to 2, so English loses its mark without
    // a separate step.
    EXPECT_TRUE(ui(cmd::LanguageOther).checked);
    EXPECT_FALSE(ui(cmd::LanguageEnglish).checked);
}
