// The Tools > Debug windows over running test programs, under the X server xvfb-run
// started: clicks and keys go through the server (XTest) to the real controls, and what the
// windows do is read back from the machines and the files they write.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/dialogs/DebugWindows.h"
#include "app/dialogs/MemoryViewer.h"
#include "app/dialogs/ViewerWindows.h"
#include "app/frame_services.h"
#include "app/open_game.h"
#include "app/screen_messages.h"
#include "debug/log_categories.h"
#include "debug/video_viewers.h"
#include "debug/viewer_files.h"
#include "gb/gb_cpu.h"
#include "gb/gb_memory_bus.h"
#include "gba/cpu/cpu_state.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "headless_shell.h"

namespace {

wxFrame* mainFrame = nullptr;

std::string program(const char* name) {
    return std::string(ZUB_TEST_PROGRAMS) + "/" + name;
}

// Runs the toolkit's events until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        if (done()) return true;
        wxMilliSleep(10);
    }
    return done();
}

void pause(int ms) {
    waitFor([] { return false; }, ms);
}

// Frames as the idle loop runs them: the machine, then the windows on automatic update.
void runFrames(int n) {
    for (int i = 0; i < n; i++) {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        refreshToolWindows();
    }
    pause(50);
}

// The open tool window of that title.
wxWindow* toolWindow(const wxString& title) {
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel() == title && w->IsShown()) return w;
    return nullptr;
}

// A picture of the screen for the eye, kept when ZUB_WINDOW_SHOTS names a folder.
void shot(const std::string& name) {
    const char* folder = std::getenv("ZUB_WINDOW_SHOTS");
    if (!folder) return;
    pause(200);
    const std::string command =
        "import -window root '" + std::string(folder) + "/" + name + ".png'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot %s\n", name.c_str());
}

template <class T> T* control(wxWindow* window, int id) {
    return window ? dynamic_cast<T*>(wxWindow::FindWindowById(id, window)) : nullptr;
}

// A mouse click at a point of the control (its centre by default), through the server.
void clickOn(wxWindow* w, wxPoint at = wxDefaultPosition) {
    ASSERT_NE(w, nullptr);
    if (at == wxDefaultPosition) at = wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(w->GetScreenPosition() + at);
    pause(30);
    sim.MouseClick();
    pause(30);
}

// Opens a game, lets it run a few frames and closes it with the test.
class ViewerWindows : public ::testing::Test {
protected:
    void open(const char* name, int frames = 4) {
        ASSERT_TRUE(openGameFile(program(name).c_str())) << name;
        runFrames(frames);
    }
    // The window opened by the call, found by its title.
    wxWindow* openWindow(void (*opener)(wxWindow*), const wxString& title) {
        opener(mainFrame);
        wxWindow* w = nullptr;
        waitFor([&] { return (w = toolWindow(title)) != nullptr; });
        if (w) {
            w->Move(0, 0);
            w->Raise();
            pause(200);
        }
        window_ = w;
        return w;
    }
    void TearDown() override {
        if (window_) window_->Destroy();
        pause(100);
        closeGame();
        useOldGbTiming = 0;
        pause(50);
    }
    wxWindow* window_ = nullptr;
};

// The step program's blocks: where each instruction leads.
u32 gbaNextPc(u32 pc) {
    if (pc == 0x08000114) return 0x08000200; // ARM bx to the Thumb block
    if (pc == 0x0800020A) return 0x08000100; // Thumb bx back
    return pc + (pc < 0x08000200 ? 4 : 2);
}

u16 gbNextPc(u16 pc) {
    switch (pc) {
    case 0x0200: return 0x0201; // nop
    case 0x0201: return 0x0203; // ld a, n
    case 0x0203: return 0x0206; // ld hl, nn
    case 0x0206: return 0x0207; // ld (hl), a
    case 0x0207: return 0x020A; // ld (nn), a
    case 0x020A: return 0x020B; // inc a
    case 0x020B: return 0x0200; // jr
    default: return 0xFFFF;
    }
}

// The selected line names the address as its first word.
bool selectedLineAt(wxListBox* list, u32 address, int digits) {
    const int line = list->GetSelection();
    if (line == wxNOT_FOUND) return false;
    return list->GetString(line).Lower().StartsWith(wxString::Format("%0*x", digits, address));
}

} // namespace

// With one instruction a tick ("useOldGBTiming"), each click on Next runs one ARM or Thumb
// instruction: the PC moves by 4 or 2 (or to the branch target), the listing selects its
// line and the registers and the T flag follow.
TEST_F(ViewerWindows, GbaNextStepsOneInstruction) {
    open("step_code.gba");
    useOldGbTiming = 1;
    wxWindow* w = openWindow(openGbaDisassembly, "Disassemble");
    ASSERT_NE(w, nullptr);
    auto* list = control<wxListBox>(w, 1196);
    auto* next = control<wxButton>(w, 1021);
    auto* r15 = control<wxStaticText>(w, 1015);
    auto* thumb = control<wxCheckBox>(w, 1216);
    ASSERT_TRUE(list && next && r15 && thumb);
    bool sawArm = false, sawThumb = false;
    for (int step = 0; step < 24; step++) {
        const u32 before = armPipelinePc;
        const u32 expected = gbaNextPc(before);
        clickOn(next);
        ASSERT_TRUE(waitFor([&] { return armPipelinePc != before; }))
            << "Next ran nothing at " << std::hex << before;
        pause(30);
        ASSERT_EQ(armPipelinePc, expected) << "step " << step << " from " << std::hex << before;
        EXPECT_TRUE(selectedLineAt(list, armPipelinePc, 8))
            << std::hex << armPipelinePc << " selected: " << list->GetStringSelection();
        EXPECT_EQ(r15->GetLabel(), wxString::Format("%08x", armRegisterFile[15]));
        EXPECT_EQ(thumb->GetValue(), !inArmState);
        (inArmState ? sawArm : sawThumb) = true;
    }
    EXPECT_TRUE(sawArm && sawThumb);
}

// The Game Boy window steps by the instruction's length: 1, 2 and 3 bytes, and jr back.
TEST_F(ViewerWindows, GbNextStepsOneInstruction) {
    open("step_code.gb");
    useOldGbTiming = 1;
    wxWindow* w = openWindow(openGbDisassembly, "GB Disassemble");
    ASSERT_NE(w, nullptr);
    auto* list = control<wxListBox>(w, 1196);
    auto* next = control<wxButton>(w, 1021);
    auto* pc = control<wxStaticText>(w, 1005);
    ASSERT_TRUE(list && next && pc);
    for (int step = 0; step < 16; step++) {
        const u16 before = gbCpuPC;
        const u16 expected = gbNextPc(before);
        ASSERT_NE(expected, 0xFFFF) << "PC outside the loop: " << std::hex << before;
        clickOn(next);
        ASSERT_TRUE(waitFor([&] { return gbCpuPC != before; }))
            << "Next ran nothing at " << std::hex << before;
        pause(30);
        ASSERT_EQ(gbCpuPC, expected) << "step " << step << " from " << std::hex << before;
        EXPECT_TRUE(selectedLineAt(list, gbCpuPC, 4))
            << std::hex << gbCpuPC << " selected: " << list->GetStringSelection();
        EXPECT_EQ(pc->GetLabel(), wxString::Format("%04x", gbCpuPC));
    }
}

namespace {

// Answers the modal dialogs that open next, one text each, typed through the server once
// the dialog shows (its modal loop runs the timer): all selected, the text, Enter.
class DialogAnswers : public wxTimer, public wxModalDialogHook {
public:
    explicit DialogAnswers(std::vector<std::string> answers) : answers_(std::move(answers)) {
        Register();
        Start(150);
    }
    ~DialogAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        // A file dialog's ShowModal enters twice (its own and the dialog's).
        if (dialog == last_) return wxID_NONE;
        last_ = dialog;
        titles.push_back(dialog->GetTitle().utf8_string());
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
            fileNames.push_back(file->GetFilename().utf8_string());
        ticks_ = 0;
        pending_ = true;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {
        pending_ = false;
        last_ = nullptr;
    }
    void Notify() override {
        // A few ticks for the dialog to map and take the focus; Enter again while it stays
        // open well after (a completion the chooser offers can take the first one); Escape
        // at last, so a dialog that takes no answer fails the test instead of hanging it.
        if (!pending_) return;
        ticks_++;
        wxUIActionSimulator sim;
        if (ticks_ > 60) {
            sim.Char(WXK_ESCAPE);
        } else if (ticks_ == 3 && next_ < answers_.size()) {
            sim.Char('a', wxMOD_CONTROL);
            sim.Text(answers_[next_++].c_str());
            sim.Char(WXK_RETURN);
        } else if (ticks_ > 3 && ticks_ % 10 == 3) {
            sim.Char(WXK_RETURN);
        }
    }
    std::vector<std::string> titles;    // of every dialog entered
    std::vector<std::string> fileNames; // proposed by the file dialogs

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
    wxDialog* last_ = nullptr;
    bool pending_ = false;
    int ticks_ = 0;
};

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in a folder of the test's own, so the chooser completes no other name.
std::string tempFolder;
std::string tempPath(const char* name) {
    std::string& folder = tempFolder;
    if (folder.empty()) {
        char pattern[] = "/tmp/zub-viewers-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
    }
    return folder + "/" + name;
}

struct MemoryCase {
    const char* program;
    void (*opener)(wxWindow*);
    const char* address; // typed into the address field
    std::function<u16(u32)> read;
};

u16 gbaHalf(u32 address) {
    return u16(wramBuffer[address & 0x3FFFF] | wramBuffer[(address + 1) & 0x3FFFF] << 8);
}

u16 gbHalf(u32 address) {
    return u16(gbPageByte(u16(address)) | gbPageByte(u16(address + 1)) << 8);
}

} // namespace

// In 16-bit cells, a click on the third digit of 1234 and a typed "f" store 12F4 in the
// running machine's work RAM; the neighbours stay, the caret moves to the last digit, and
// the grid's next read shows the new value.
TEST_F(ViewerWindows, TypingInTheMemoryViewerWritesTheMachine) {
    const MemoryCase cases[] = {
        {"step_code.gba", openGbaMemoryViewer, "2000040", gbaHalf},
        {"step_code.gb", openGbMemoryViewer, "C100", gbHalf},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.program);
        open(c.program);
        const u32 address = u32(std::stoul(c.address, nullptr, 16));
        ASSERT_EQ(c.read(address), 0x1234);
        const u16 after = c.read(address + 2);
        wxWindow* w = openWindow(c.opener, "Memory viewer");
        ASSERT_NE(w, nullptr);
        auto* size16 = control<wxRadioButton>(w, 1137);
        auto* field = control<wxTextCtrl>(w, 1042);
        auto* go = control<wxButton>(w, 1135);
        auto* viewer = control<MemoryViewer>(w, 1133);
        ASSERT_TRUE(size16 && field && go && viewer);
        clickOn(size16);
        ASSERT_TRUE(waitFor([&] { return viewer->grid().dataSize() == 1; }));
        clickOn(field);
        ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == field; }));
        wxUIActionSimulator sim;
        sim.Text(c.address);
        ASSERT_TRUE(waitFor([&] { return field->GetValue().Upper() == c.address; }))
            << field->GetValue();
        clickOn(go);
        ASSERT_TRUE(waitFor([&] { return viewer->grid().topAddress() == address; }))
            << std::hex << viewer->grid().topAddress();

        // The third character of the line's first cell, in the grid's own font.
        const wxSize cell = viewer->GetTextExtent("0");
        const int column = MemoryGrid::kUnitColumn + 2;
        clickOn(viewer, wxPoint(3 + column * cell.x + cell.x / 2, 3 + cell.y / 2));
        ASSERT_TRUE(waitFor([&] {
            return viewer->grid().editAddress() == address && viewer->grid().editNibble() == 2;
        })) << std::hex
            << viewer->grid().editAddress() << " nibble " << viewer->grid().editNibble();
        ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == viewer; }));
        sim.Char('f');
        EXPECT_TRUE(waitFor([&] { return c.read(address) == 0x12F4; }))
            << std::hex << c.read(address);
        EXPECT_EQ(c.read(address + 2), after);
        EXPECT_EQ(viewer->grid().editNibble(), 3);
        runFrames(2);
        u32 units[16];
        int count = 0;
        viewer->grid().lineUnits(0, units, count);
        ASSERT_EQ(count, 8);
        EXPECT_EQ(units[0], 0x12F4u);
        EXPECT_EQ(c.read(address), 0x12F4) << "the program left it";

        // Save: four bytes from the caret's address, then the file's name.
        const std::string dump = tempPath("memory.dmp");
        std::remove(dump.c_str());
        {
            DialogAnswers answers({"4", dump});
            clickOn(control<wxButton>(w, 1123));
            EXPECT_TRUE(waitFor([&] { return fileBytes(dump).size() == 4; }, 10000));
            pause(100);
            ASSERT_EQ(answers.titles.size(), 2u);
            EXPECT_EQ(answers.titles[0], "Enter address and size");
        }
        const std::vector<char> expected = {char(0xF4), 0x12, char(after & 0xFF), char(after >> 8)};
        EXPECT_EQ(fileBytes(dump), expected);
        std::remove(dump.c_str());
        shot(std::string("memory_") + c.program);
        window_->Destroy();
        window_ = nullptr;
        pause(100);
        closeGame();
    }
}

namespace {

// The GBA picture's rows from 1 on (row 0 carries the frame counter) as the 32-bit screen
// holds them: a border row, then rows of 240 pixels and one of padding.
std::vector<u8> gbaPictureRows() {
    constexpr int kPitch = 241 * 4;
    std::vector<u8> rows;
    for (int y = 1; y < 160; y++) {
        const u8* row = screenBuffer + (y + 1) * kPitch;
        rows.insert(rows.end(), row, row + 240 * 4);
    }
    return rows;
}

bool allEqual(const std::vector<u8>& rows, int bytes) {
    for (size_t i = bytes; i + bytes <= rows.size(); i += bytes)
        if (std::memcmp(&rows[i], &rows[0], bytes) != 0) return false;
    return true;
}

} // namespace

// Apply writes the register through the bus: DISPCNT without BG2 leaves the mode-3 picture
// to the backdrop, and with BG2 again brings the same picture back.
TEST_F(ViewerWindows, IoViewerApplyChangesThePicture) {
    // The program fills the screen over its first twenty frames.
    open("video_counter.gba", 30);
    const std::vector<u8> shown = gbaPictureRows();
    ASSERT_FALSE(allEqual(shown, 4)) << "the band and the blue";
    wxWindow* w = openWindow(openIoViewer, "I/O Viewer");
    ASSERT_NE(w, nullptr);
    auto* bg2 = control<wxCheckBox>(w, 1380 + 10);
    auto* apply = control<wxButton>(w, 1125);
    auto* value = control<wxStaticText>(w, 1041);
    ASSERT_TRUE(bg2 && apply && value);
    EXPECT_EQ(value->GetLabel(), "0403");
    ASSERT_TRUE(bg2->GetValue() && bg2->IsEnabled());
    clickOn(bg2);
    ASSERT_TRUE(waitFor([&] { return !bg2->GetValue(); }));
    runFrames(2);
    EXPECT_TRUE(gbaPictureRows() == shown) << "nothing changes before Apply";
    clickOn(apply);
    ASSERT_TRUE(waitFor([&] { return DISPCNT == 0x0003; })) << std::hex << DISPCNT;
    EXPECT_EQ(value->GetLabel(), "0003");
    runFrames(3);
    shot("io_viewer_bg2_off");
    const std::vector<u8> blank = gbaPictureRows();
    EXPECT_TRUE(allEqual(blank, 4)) << "only the backdrop";
    EXPECT_TRUE(blank != shown);
    clickOn(bg2);
    ASSERT_TRUE(waitFor([&] { return bg2->GetValue(); }));
    clickOn(apply);
    ASSERT_TRUE(waitFor([&] { return DISPCNT == 0x0403; })) << std::hex << DISPCNT;
    runFrames(3);
    EXPECT_TRUE(gbaPictureRows() == shown) << "the same picture again";
}

namespace {

int countOf(const wxString& text, const wxString& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != wxString::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

} // namespace

// The program prints a line a frame through the cartridge debug print; the window shows one
// line a frame while its AGBPrint box is checked, and none while it is not.
TEST_F(ViewerWindows, LogWindowShowsPrintedLinesWhileLogging) {
    clearLogText();
    const s32 mask = verboseLogMask;
    verboseLogMask = 0;
    // The setting is on from the start: the program unlocks the print area only then.
    setCartridgePrintEnabled(true);
    open("agb_print.gba", 1);
    showLoggingWindow(mainFrame);
    wxWindow* w = nullptr;
    ASSERT_TRUE(waitFor([&] { return (w = loggingWindowHandle()) && w->IsShown(); }));
    window_ = w;
    w->Move(0, 0);
    pause(200);
    auto* edit = control<wxTextCtrl>(w, 1219);
    auto* box = control<wxCheckBox>(w, 1232);
    ASSERT_TRUE(edit && box);
    ASSERT_EQ(box->GetLabel(), "AGBPrint");
    runFrames(3);
    EXPECT_EQ(countOf(edit->GetValue(), "agbprint line"), 0) << "logging is off";
    clickOn(box);
    ASSERT_TRUE(waitFor([&] { return (verboseLogMask & kLogCartridgePrint) != 0; }));
    runFrames(5);
    EXPECT_EQ(countOf(edit->GetValue(), "agbprint line\n"), 5) << edit->GetValue();
    EXPECT_EQ(edit->GetNumberOfLines(), 6) << "a line each, and the empty last one";
    shot("log_window");
    clickOn(box);
    ASSERT_TRUE(waitFor([&] { return (verboseLogMask & kLogCartridgePrint) == 0; }));
    runFrames(3);
    EXPECT_EQ(countOf(edit->GetValue(), "agbprint line"), 5);
    setCartridgePrintEnabled(false);
    verboseLogMask = mask;
    clearLogText();
}

namespace {

struct PictureCase {
    const char* program;
    void (*opener)(wxWindow*);
    const char* title;
    int chooseId; // a radio button clicked first, or 0
    int sheetId, zoomId;
    const char* pickedRed; // the red of the zoom's middle after a click at (3, 3)
    const char* stem;
    std::function<ViewerPicture()> render; // what the renderer makes of the same choice
};

ViewerPicture gbaTiles() {
    ViewerPicture picture;
    picture.resize(256, 256);
    GbaTileSelection selection;
    selection.charBase = 3;
    renderGbaTiles(selection, picture);
    return picture;
}

ViewerPicture gbaMap() {
    ViewerPicture picture;
    picture.resize(256, 256);
    GbaMapSelection selection;
    renderGbaMap(selection, picture);
    return picture;
}

ViewerPicture gbaSprite() {
    ViewerPicture picture;
    picture.resize(8, 8);
    GbaSpriteFields fields;
    renderGbaSprite(0, picture, fields);
    return picture;
}

ViewerPicture gbMap() {
    ViewerPicture picture;
    picture.resize(256, 256);
    renderGbMap(GbMapSelection{}, picture);
    return picture;
}

ViewerPicture gbTiles() {
    ViewerPicture picture;
    picture.resize(256, 256);
    renderGbTiles(GbTileSelection{}, picture);
    return picture;
}

ViewerPicture gbSprite() {
    ViewerPicture picture;
    picture.resize(8, 8);
    GbSpriteFields fields;
    renderGbSprite(0, picture, fields);
    return picture;
}

} // namespace

// A click in the picture fills the zoom with the pixels round it (a click in the zoom then
// shows a colour), and Save writes, under the proposed name, the PNG the renderer makes of
// the same choice.
class PictureViewers : public ViewerWindows {
protected:
    void check(const std::vector<PictureCase>& cases);
};

TEST_F(PictureViewers, GbaClickFillsTheZoomAndSaveWritesThePicture) {
    check({
        // Tile 0 of character base 3 is colour 1, white; BG0's map names it on the left.
        {"bg_obj_tiles.gba", openGbaTileViewer, "Tile Viewer", 1170 + 3, 1166, 1132, "R: 31",
         "tiles", gbaTiles},
        {"bg_obj_tiles.gba", openGbaMapViewer, "Map view", 0, 1120, 1132, "R: 31", "map", gbaMap},
        // No sprite is set up: sprite 0 draws in the transparent black of its palette.
        {"bg_obj_tiles.gba", openGbaOamViewer, "Oam Viewer", 0, 1139, 1140, "R: 0", "oam",
         gbaSprite},
    });
}

TEST_F(PictureViewers, GbClickFillsTheZoomAndSaveWritesThePicture) {
    check({
        {"hdma_general.gbc", openGbMapViewer, "GB Map Viewer", 0, 1120, 1132, nullptr, "map",
         gbMap},
        {"hdma_general.gbc", openGbTileViewer, "GB Tile Viewer", 0, 1166, 1132, nullptr, "tiles",
         gbTiles},
        {"hdma_general.gbc", openGbOamViewer, "GB Oam Viewer", 0, 1139, 1140, nullptr, "oam",
         gbSprite},
    });
}

void PictureViewers::check(const std::vector<PictureCase>& cases) {
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.title);
        open(c.program);
        wxWindow* w = openWindow(c.opener, c.title);
        ASSERT_NE(w, nullptr);
        auto* sheet = control<wxWindow>(w, c.sheetId);
        auto* zoom = control<wxWindow>(w, c.zoomId);
        auto* red = control<wxStaticText>(w, 1043);
        ASSERT_TRUE(sheet && zoom && red);
        if (c.chooseId) {
            auto* choice = control<wxRadioButton>(w, c.chooseId);
            ASSERT_NE(choice, nullptr);
            clickOn(choice);
            ASSERT_TRUE(waitFor([&] { return choice->GetValue(); }));
        }
        EXPECT_EQ(red->GetLabel(), "R:");
        const wxPoint middle(zoom->GetSize().x / 2, zoom->GetSize().y / 2);
        // Before a pixel is picked the zoom holds nothing: its colour is black.
        clickOn(zoom, middle);
        ASSERT_TRUE(waitFor([&] { return red->GetLabel() == "R: 0"; })) << red->GetLabel();
        if (c.pickedRed) {
            clickOn(sheet, wxPoint(3, 3));
            clickOn(zoom, middle);
            EXPECT_TRUE(waitFor([&] { return red->GetLabel() == c.pickedRed; })) << red->GetLabel();
        }
        shot(std::string("zoom_") + c.stem + "_" + c.program);

        const std::string path = tempPath((std::string(c.stem) + ".png").c_str());
        std::remove(path.c_str());
        {
            DialogAnswers answers({path});
            clickOn(control<wxButton>(w, 1123));
            ASSERT_TRUE(waitFor([&] { return !fileBytes(path).empty(); }, 10000))
                << "no file written";
            pause(200);
            ASSERT_EQ(answers.fileNames.size(), 1u);
            EXPECT_EQ(answers.fileNames[0], std::string(c.stem) + ".png");
        }
        const std::string reference = path + ".reference.png";
        ASSERT_TRUE(savePictureFile(reference.c_str(), c.render(), false));
        EXPECT_TRUE(fileBytes(path) == fileBytes(reference)) << "the saved picture differs";
        std::remove(path.c_str());
        std::remove(reference.c_str());
        window_->Destroy();
        window_ = nullptr;
        pause(100);
        closeGame();
    }
}

namespace {

// The colour on the screen at a point, read back from the server: 0xRRGGBB, or -1.
long screenPixel(wxPoint at) {
    const std::string command = "import -window root -crop 1x1+" + std::to_string(at.x) + "+" +
                                std::to_string(at.y) + " -depth 8 rgb:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    unsigned char rgb[3];
    const size_t got = std::fread(rgb, 1, 3, pipe);
    pclose(pipe);
    return got == 3 ? long(rgb[0]) << 16 | rgb[1] << 8 | rgb[2] : -1;
}

// Pixel (0, 0) of what the renderer makes of the mode-3 frame now, as 0xRRGGBB.
long renderedCorner() {
    ViewerPicture picture;
    picture.resize(256, 256);
    GbaMapSelection selection;
    renderGbaMap(selection, picture);
    const u8* p = picture.at(0, 0);
    return long(p[2]) << 16 | p[1] << 8 | p[0];
}

} // namespace

// The map viewer shows the frame-counter program's bitmap; the corner pixel, which the
// program sets to the frame count, stays as it was while "Auto update" is off and follows
// the game once it is on.
TEST_F(ViewerWindows, MapViewerFollowsTheGameOnAutomaticUpdate) {
    open("video_counter.gba", 30);
    wxWindow* w = openWindow(openGbaMapViewer, "Map view");
    ASSERT_NE(w, nullptr);
    auto* picture = control<wxWindow>(w, 1120);
    auto* box = control<wxCheckBox>(w, 1204);
    ASSERT_TRUE(picture && box);
    ASSERT_FALSE(box->GetValue());
    const wxPoint corner = picture->ClientToScreen(wxPoint(0, 0));
    const long opened = renderedCorner();
    ASSERT_TRUE(waitFor([&] { return screenPixel(corner) == opened; }))
        << std::hex << screenPixel(corner) << " for " << opened;
    runFrames(3);
    ASSERT_NE(renderedCorner(), opened) << "the count moved on";
    pause(300);
    EXPECT_EQ(screenPixel(corner), opened) << "no update while the box is off";

    clickOn(box);
    ASSERT_TRUE(waitFor([&] { return box->GetValue(); }));
    for (int round = 0; round < 3; round++) {
        runFrames(2);
        const long now = renderedCorner();
        EXPECT_TRUE(waitFor([&] { return screenPixel(corner) == now; }))
            << std::hex << screenPixel(corner) << " for " << now;
    }
    shot("map_viewer_follows");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The file chooser keeps its settings in memory, not in a session's settings store.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return 2;
    wxTheApp->CallOnInit();
    resetHeadlessShell();
    // The screen's pixels as the window's 32-bit display takes them.
    buildColorLookup(32, 19, 11, 3);
    mainFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(600, 400), wxSize(200, 150));
    mainFrame->Show();
    const int result = RUN_ALL_TESTS();
    if (!tempFolder.empty()) rmdir(tempFolder.c_str());
    mainFrame->Destroy();
    pause(100);
    wxEntryCleanup();
    return result;
}
