// The accelerator editor and the joypad setup in real windows, with keys sent through the
// X server (XTest), under the server xvfb-run started.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/accelerator_keys.h"
#include "app/dialogs/AccelEditor.h"
#include "app/dialogs/JoypadConfig.h"
#include "app/drivers/KeyCodes.h"
#include "app/drivers/X11SdlInput.h"
#include "app/menu_template.h"

namespace {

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

wxTreeItemId findItem(wxTreeCtrl* tree, wxTreeItemId parent, const wxString& text) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
         c = tree->GetNextChild(parent, cookie)) {
        if (tree->GetItemText(c) == text) return c;
        if (const wxTreeItemId found = findItem(tree, c, text); found.IsOk()) return found;
    }
    return {};
}

} // namespace

// A combination typed into the key box is committed by the timer to the selected command;
// Escape in the box is a key to capture, not Cancel.
TEST(KeyDialogs, EditorCapturesAndCommitsAKey) {
    const std::vector<MenuNode> menu = parseMenuTemplate(builtInMenuTemplate());
    AcceleratorManager& app = readyAcceleratorManager();
    auto* editor = new AccelEditor(nullptr, menu, app);
    editor->Show();
    auto* tree = dynamic_cast<wxTreeCtrl*>(editor->FindWindow(1159));
    auto* box = dynamic_cast<wxTextCtrl*>(editor->FindWindow(1164));
    ASSERT_TRUE(tree && box);
    const wxTreeItemId close = findItem(tree, tree->GetRootItem(), "Close");
    ASSERT_TRUE(close.IsOk());
    tree->SelectItem(close);
    box->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == box; }));

    wxUIActionSimulator sim;
    sim.Char('k', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(waitFor([&] { return box->GetValue() == "Ctrl+Shift+K"; })) << box->GetValue();
    // The time-out (1 s) commits it; the focus leaves the box.
    EXPECT_TRUE(waitFor([&] {
        const AccelCommand* c = editor->model().workingCopy.findCommand(57602);
        return c && !c->bindings.empty();
    }));
    const AccelCommand* c = editor->model().workingCopy.findCommand(57602);
    ASSERT_TRUE(c && c->bindings.size() == 1);
    EXPECT_EQ(c->bindings[0].shortcutText(), "Ctrl+Shift+K");
    EXPECT_TRUE(editor->model().modified);
    EXPECT_TRUE(app.findCommand(57602)->bindings.empty()) << "only the working copy changed";

    box->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == box; }));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return box->GetValue() == "Escape"; })) << box->GetValue();
    EXPECT_TRUE(editor->IsShown());
    editor->Destroy();
    pause(100);
}

// The focused field takes the next key the driver's capture reports, Enter included, and
// hands the focus on; a key held while the dialog opens is not bound.
TEST(KeyDialogs, JoypadFieldsTakeKeysFromTheDriver) {
    inputSettings = InputSettings();
    for (int k = 0; k < KEY_COUNT; k++)
        joypadKeyBindings[0][k] = kDefaultJoypadKeys[k];
    X11SdlInput input;
    ASSERT_TRUE(input.openInputDevices());
    input.validateKeyBindings();

    wxUIActionSimulator sim;
    sim.KeyDown('x');
    auto* dialog = new JoypadConfig(nullptr, &input, 7);
    dialog->Show();
    auto* up = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1420));
    auto* down = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1421));
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->GetValue(), "Up");
    up->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == up; }));
    pause(500);
    EXPECT_EQ(dialog->fieldCode(0), KEY_CODE_UP) << "the key held at the start";
    sim.KeyUp('x');
    pause(300);

    sim.KeyDown(WXK_RETURN);
    EXPECT_TRUE(waitFor([&] { return dialog->fieldCode(0) == KEY_CODE_ENTER; }));
    sim.KeyUp(WXK_RETURN);
    EXPECT_TRUE(waitFor([&] { return wxWindow::FindFocus() == down; }));
    EXPECT_EQ(up->GetValue(), "Enter");
    EXPECT_TRUE(dialog->IsShown()) << "Enter did not press OK";
    EXPECT_EQ(joypadKeyBindings[0][KEY_UP], KEY_CODE_UP) << "nothing written before OK";
    dialog->Destroy();
    pause(100);
    inputSettings = InputSettings();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return 2;
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
