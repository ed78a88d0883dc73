/*
 * Runs the modeless script window: user actions go out to the script functions, and output and
 * button states come back through the LuaScriptView overrides. A script path can arrive by typing,
 * Browse, a dropped file or the last path used, and the path box is the one place it is kept; Run
 * and Edit read it from there. current_ points to the open window from the start of the
 * constructor until it closes or is destroyed. Closing first remembers the position, then reports
 * to the script side, and only then asks for destruction.
 */
#include "app/dialogs/LuaScript.h"

#include <cstdlib>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/AppCore.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/FileDlg.h"
#include "app/game_files.h"
#include "app/language.h"
#include "services/lua/lua_host.h"
#include "services/shell_services.h"

namespace {

// kFontId and kClearId belong to the items of the Console button's menu; the others are controls.
constexpr int kPathId = 1285, kBrowseId = 1286, kEditId = 1365, kStopId = 1363, kRunId = 1362;
constexpr int kConsoleId = 1364, kConsoleMenuId = 1368, kFontId = 1367, kClearId = 1366;

// Holds a plain pointer to the window. SetDropTarget hands the target to that window, which
// deletes it, so the pointer stays good for the target's life.
class ScriptDropTarget : public wxFileDropTarget {
public:
    explicit ScriptDropTarget(LuaScript* window) : window_(window) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        if (names.empty()) return false;
        // Only the first file; the script is not started.
        window_->setPath(names[0].utf8_string());
        return true;
    }

private:
    LuaScript* window_;
};

} // namespace

LuaScript* LuaScript::current_ = nullptr;

LuaScript* LuaScript::open(wxWindow* owner) {
    // With a window already open, owner is ignored and the old owner stays.
    if (current_) {
        current_->Raise();
        return current_;
    }
    // The constructor sets current_ itself.
    auto* window = new LuaScript(owner);
    window->Show();
    return window;
}

LuaScript::LuaScript(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, "Lua Script", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      owner_(owner) {
    current_ = this;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Script File"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    path_ = new wxTextCtrl(this, kPathId, "", wxDefaultPosition, wxSize(320, -1));
    pathRow->Add(path_, 1, wxEXPAND | wxRIGHT, 5);
    browse_ = new wxButton(this, kBrowseId, "Browse...");
    pathRow->Add(browse_, 0, wxRIGHT, 5);
    edit_ = new wxButton(this, kEditId, "Edit");
    pathRow->Add(edit_, 0);
    top->Add(pathRow, 0, wxALL | wxEXPAND, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(new wxButton(this, kConsoleMenuId, "Console"), 0);
    buttonRow->AddStretchSpacer(1);
    stop_ = new wxButton(this, kStopId, "Stop");
    buttonRow->Add(stop_, 0, wxRIGHT, 5);
    run_ = new wxButton(this, kRunId, "Run");
    buttonRow->Add(run_, 0);
    top->Add(buttonRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);

    top->Add(new wxStaticText(this, wxID_ANY, "Output Console"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    console_ = new wxTextCtrl(this, kConsoleId, "", wxDefaultPosition, wxSize(-1, 200),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    console_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    top->Add(console_, 1, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);
    applyDialogTexts(this, 559);

    // At the main window's top, beside it where the screen has room.
    if (owner_) {
        const wxRect main = owner_->GetScreenRect();
        const int display = wxDisplay::GetFromWindow(owner_);
        // A main window that lies on no display gives wxNOT_FOUND, and the first display is used
        // instead.
        const wxRect screen =
            wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry();
        // GetRight is the last pixel inside a rectangle, so 1 is added to pass the edge just past
        // it: a window at 100 that is 800 wide has GetRight 899 and passes 900. GetSize is final
        // here because the sizer has already been fitted.
        const LuaWindowPlace place = luaWindowPlacement(
            main.GetLeft(), main.GetTop(), main.GetRight() + 1, GetSize().x, screen.GetRight() + 1);
        Move(place.x, place.y);
    }
    SetDropTarget(new ScriptDropTarget(this));
    showButtons(luaWindowNewButtons());
    const char* last = getLuaScriptPath();
    // The last path may be null, which a std::string cannot be built from.
    setPath(last ? last : "");

    // The handlers are bound last, so the setPath and Move calls above do not run onPathChanged or
    // onMove on a half-built window.
    Bind(wxEVT_TEXT, &LuaScript::onPathChanged, this, kPathId);
    Bind(wxEVT_BUTTON, &LuaScript::onBrowse, this, kBrowseId);
    Bind(wxEVT_BUTTON, &LuaScript::onRun, this, kRunId);
    Bind(wxEVT_BUTTON, &LuaScript::onStop, this, kStopId);
    Bind(wxEVT_BUTTON, &LuaScript::onEdit, this, kEditId);
    Bind(wxEVT_BUTTON, &LuaScript::onConsoleMenu, this, kConsoleMenuId);
    Bind(wxEVT_MENU, &LuaScript::onFont, this, kFontId);
    Bind(wxEVT_MENU, &LuaScript::onClear, this, kClearId);
    Bind(wxEVT_CLOSE_WINDOW, &LuaScript::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &LuaScript::onCharHook, this);
    Bind(wxEVT_MOVE, &LuaScript::onMove, this);
}

LuaScript::~LuaScript() {
    // Also when the owner goes first and takes this window with it.
    luaScriptWindowClosing(this, false);
    // onClose may have cleared current_ already, and open() may have made a new window before this
    // one was deleted. The test keeps that newer pointer from being wiped.
    if (current_ == this) current_ = nullptr;
}

void LuaScript::appendConsole(const std::string& text) {
    // Old text is cut from the front before the new text goes in, so the count covers only what
    // the console already holds. A count of 0 cuts nothing.
    if (const size_t drop = luaConsoleTrimCount(size_t(console_->GetLastPosition())))
        console_->Remove(0, long(drop));
    console_->SetInsertionPointEnd();
    // A script may print bytes that are not UTF-8 (memory read as text): shown as Latin-1
    // rather than dropped.
    wxString shown = wxString::FromUTF8(text);
    // FromUTF8 gives an empty string for invalid input, so empty output from non-empty text marks
    // the failure. The lone byte 0xE9 is not valid UTF-8 and comes out as the Latin-1 letter é.
    if (shown.empty() && !text.empty()) shown = wxString(text.c_str(), wxConvISO8859_1);
    console_->WriteText(shown);
}

void LuaScript::clearConsole() {
    console_->Clear();
}

// Run is only relabelled, not disabled. Edit is left out because it depends on the path, not on
// the script's state.
void LuaScript::showButtons(const LuaWindowButtons& buttons) {
    run_->SetLabel(wxString::FromUTF8(buttons.runText));
    stop_->Enable(buttons.stopEnabled);
    browse_->Enable(buttons.browseEnabled);
}

void LuaScript::raiseKeepingFocus() {
    auto* main = dynamic_cast<wxTopLevelWindow*>(owner_);
    // Must be read before Raise, which can take the activation away. A null owner makes the cast
    // null and mainActive false, so owner_ is not used below.
    const bool mainActive = main && main->IsActive();
    Raise();
    if (mainActive) owner_->SetFocus();
}

void LuaScript::setPath(const std::string& path) {
    path_->SetValue(wxString::FromUTF8(path)); // sends the change: Edit follows
    path_->SetInsertionPointEnd();
    // Repeated here because the constructor calls setPath before the change handler is bound.
    edit_->Enable(luaScriptReadable(path));
}

std::string LuaScript::path() const {
    return path_->GetValue().utf8_string();
}

std::string LuaScript::consoleText() const {
    return console_->GetValue().utf8_string();
}

// Runs on each edit of the box, so Edit is enabled only while the typed path names a readable
// file.
void LuaScript::onPathChanged(wxCommandEvent&) {
    edit_->Enable(luaScriptReadable(path()));
}

void LuaScript::onBrowse(wxCommandEvent&) {
    zeroPlaybackBuffer();
    // The proposed name is built from the loaded game's file name and the folder from the luaDir
    // setting, both looked up anew each time.
    const std::string name = buildGameFilePath(appCore.loadedRomFileName, "luaDir", ".lua");
    const std::string folder = getConfiguredDirectory("luaDir");
    FileDlg dialog(this, name.c_str(), loadResourceString(184).c_str(), 0, "lua", {".lua"},
                   folder.c_str(), loadResourceString(185).c_str(), false);
    // Any other result leaves the box as it was. A chosen file is only entered, not run.
    if (dialog.runFileDialog() == 1) setPath(dialog.getPathName());
}

// Leaves the buttons alone: Run's label and Stop's state change only through showButtons.
void LuaScript::onRun(wxCommandEvent&) {
    runLuaScriptFromWindow(path());
}

void LuaScript::onStop(wxCommandEvent&) {
    stopLuaScript();
}

void LuaScript::onEdit(wxCommandEvent&) {
    const std::string file = path();
    // Checked again because the file may have gone since the button was enabled.
    if (!luaScriptReadable(file)) return;
    // An argument array, never a shell line: the path may hold blanks and quotes.
    for (const std::vector<std::string>& command : luaEditorCommands(file, std::getenv("VISUAL"))) {
        // argv borrows the characters of command's strings, which outlive it within this pass of
        // the loop.
        std::vector<const char*> argv;
        for (const std::string& word : command)
            argv.push_back(word.c_str());
        // wxExecute finds the end of the array by this null.
        argv.push_back(nullptr);
        // A result of 0 means the command could not be started, and the next one is tried. The
        // asynchronous call does not wait for the editor to finish.
        if (wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_NOEVENTS) > 0) return;
    }
}

void LuaScript::onConsoleMenu(wxCommandEvent&) {
    // Can live on the stack because PopupMenu returns only after the menu is dismissed. The choice
    // arrives as a menu event in onFont or onClear.
    wxMenu menu;
    menu.Append(kFontId, "&Font...");
    menu.Append(kClearId, "Clear");
    PopupMenu(&menu);
}

void LuaScript::onFont(wxCommandEvent&) {
    wxFontData data;
    data.SetInitialFont(console_->GetFont());
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFont font = dialog.GetFontData().GetChosenFont();
    // The font lasts only as long as this window; a new one starts with the system's default
    // again.
    if (font.IsOk()) console_->SetFont(font);
}

void LuaScript::onClear(wxCommandEvent&) {
    clearConsole();
}

void LuaScript::onClose(wxCloseEvent&) {
    // Destroy on a top-level window deletes it later, so another close event can still arrive; the
    // work below must run once.
    if (closing_) return;
    closing_ = true;
    const wxPoint p = GetPosition();
    rememberLuaWindowPosition(p.x, p.y);
    // A script writing here is stopped before the window goes.
    luaScriptWindowClosing(this);
    // Cleared now and not only in the destructor, so that open() makes a new window instead of
    // raising one that is about to go.
    if (current_ == this) current_ = nullptr;
    Destroy();
}

// This hook sees keys before the focused control does. Skip passes the rest on, without which
// nothing could be typed in the path box. Enter in the console is passed on too.
void LuaScript::onCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Enter in the path box and Escape anywhere close the window, as in the dialog it was.
    if (key == WXK_ESCAPE ||
        ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && FindFocus() != console_)) {
        Close();
        return;
    }
    event.Skip();
}

void LuaScript::onMove(wxMoveEvent& event) {
    event.Skip();
    // Moves made before the window is shown are not the user's and are not remembered.
    if (IsShown()) {
        const wxPoint p = GetPosition();
        rememberLuaWindowPosition(p.x, p.y);
    }
}
