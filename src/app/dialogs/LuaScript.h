#pragma once
// "Lua Script": the modeless window that picks a script file, runs, restarts and stops it,
// opens it in the user's editor and shows what the script prints. One exists at a time;
// its rules (console trim, buttons, placement, the host's hooks) are in app/lua_window.h.

#include <string>

#include <wx/dialog.h>

#include "app/lua_window.h"

class wxButton;
class wxTextCtrl;

class LuaScript : public wxDialog, public LuaScriptView {
public:
    // The open window brought to the front, or a new one with owner as its owner.
    static LuaScript* open(wxWindow* owner);
    // The open window, or null.
    static LuaScript* current() { return current_; }

    void appendConsole(const std::string& text) override;
    void clearConsole() override;
    void showButtons(const LuaWindowButtons& buttons) override;
    void raiseKeepingFocus() override;

    void setPath(const std::string& path);
    std::string path() const;
    std::string consoleText() const;

private:
    explicit LuaScript(wxWindow* owner);
    ~LuaScript() override;

    void onPathChanged(wxCommandEvent& event);
    void onBrowse(wxCommandEvent& event);
    void onRun(wxCommandEvent& event);
    void onStop(wxCommandEvent& event);
    void onEdit(wxCommandEvent& event);
    void onConsoleMenu(wxCommandEvent& event);
    void onFont(wxCommandEvent& event);
    void onClear(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onMove(wxMoveEvent& event);

    static LuaScript* current_;
    wxWindow* owner_;
    wxTextCtrl* path_ = nullptr;
    wxTextCtrl* console_ = nullptr;
    wxButton* browse_ = nullptr;
    wxButton* edit_ = nullptr;
    wxButton* stop_ = nullptr;
    wxButton* run_ = nullptr;
    bool closing_ = false;
};
