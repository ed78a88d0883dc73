#pragma once
// The program's only top-level window: the display draws into its client area, its menu
// bar comes from the menu template, and every command goes through its command table. The
// commands' rules are in the toolkit-free command files; the window answers their hooks.

#include <string>

#include <wx/frame.h>

#include "app/command_hooks.h"
#include "app/command_table.h"
#include "app/lua_window.h"
#include "app/menu_template.h"
#include "app/window_geometry.h"

class wxCursor;
class wxMenu;
class wxMenuBar;

class MainWnd : public wxFrame {
public:
    MainWnd();
    ~MainWnd() override;

    // Fits the window (or full screen) to the mode and the loaded game's screen.
    void applyVideoMode(int mode);
    void computePresentRect();

    // Full screen's idle cursor: hidden over the window and the display's canvas.
    void hideCursor();

    CommandTable commands;
    DrawArea drawArea{240, 160};
    bool closing = false;

private:
    // The hooks of the command files, answered with wx dialogs (MainWndHooks.cpp).
    CommandHooks makeCommandHooks();
    // The Lua host's answers: boxes, keys, mouse, the AVI recorder, the script window.
    LuaWindowHooks makeLuaWindowHooks();
    void showCommandDialog(CommandDialog dialog);
    void reloadMainMenu();
    void buildMenuBar();
    wxMenu* buildMenu(const std::vector<MenuNode>& nodes);
    void onMenu(wxCommandEvent& event);
    void onUpdateUi(wxUpdateUIEvent& event);
    void onClose(wxCloseEvent& event);
    void onMove(wxMoveEvent& event);
    void onSize(wxSizeEvent& event);
    void onActivate(wxActivateEvent& event);
    void onPaint(wxPaintEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onMenuOpen(wxMenuEvent& event);
    void onMenuClose(wxMenuEvent& event);
    void onActivateApp(wxActivateEvent& event);
    // A mouse move or context menu over the window or its canvas shows the cursor.
    void onMouseActivity(wxEvent& event);
    void setCursorEverywhere(const wxCursor& cursor);

    wxMenuBar* menuBar_ = nullptr; // kept while full screen hides it
    bool cursorHidden_ = false;
};
