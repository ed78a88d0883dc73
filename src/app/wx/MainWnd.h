#pragma once
// The program's only top-level window: the display draws into its client area, its menu
// bar comes from the menu template, and every command goes through its command table.

#include <set>
#include <string>

#include <wx/frame.h>

#include "app/command_table.h"
#include "app/menu_template.h"
#include "app/window_geometry.h"

class wxMenu;
class wxMenuBar;

class MainWnd : public wxFrame {
public:
    MainWnd();
    ~MainWnd() override;

    // Fits the window (or full screen) to the mode and the loaded game's screen.
    void applyVideoMode(int mode);
    void applyWindowSizeCommand(int id);
    void computePresentRect();
    // A file dropped on the window or named by the user.
    void openDroppedFile(const std::string& path);
    bool askForRomFile(bool gameBoy);
    // After a video-mode command: asks to keep a new full-screen mode (surface back-end).
    void postConfirmVideoMode();
    void confirmVideoMode();

    CommandTable commands;
    DrawArea drawArea{240, 160};
    bool closing = false;

private:
    void registerCommands();
    void registerVideoCommands(); // Options > Video (MainWndVideo.cpp)
    void otherFullScreen();
    void registerHelpCommands();       // MainWndHelp.cpp
    void registerPreferenceCommands(); // MainWndPreferences.cpp
    void registerMovieCommands();      // MainWndMovie.cpp
    void reloadMainMenu();
    void registerStateCommands();  // MainWndState.cpp
    void registerRewindCommands(); // rewind, its settings and the frame search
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

    std::set<int> checkItems_;
    wxMenuBar* menuBar_ = nullptr; // kept while full screen hides it
};
