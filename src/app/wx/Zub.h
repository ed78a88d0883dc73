#pragma once
// The application object: starts the program in a fixed order, runs one emulated frame per
// idle pass while a game runs, owns the display, input and sound drivers and releases
// everything at exit after the settings and the battery were written.

#include <set>

#include <wx/app.h>

class IDisplay;
class Input;
class ISound;
class MainWnd;
class wxIdleEvent;

class Zub : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    bool createInputDevice();
    bool openDisplayDriver();
    void destroyDisplayDriver();
    // After a render-method command: the chosen back-end, or the next simpler that opens.
    bool changeRenderMethod();
    // Settings, recorders, sound, battery, input and display, in that order, once.
    void shutDown();
    // Ends the program after the current pass (the window closes through the same road).
    void requestQuit();

    IDisplay* activeDisplay = nullptr;
    Input* activeInput = nullptr;
    ISound* activeSound = nullptr;
    MainWnd* mainWnd = nullptr;
    bool appActive = true;
    int modalDepth = 0; // open modal dialogs and message boxes: no frame runs meanwhile
    // The window's menus that are open: no frame runs while the user is in a menu either
    // (a movie would record frames while the user reaches Stop Movie).
    std::set<const void*> openMenus;
    int exitStatus = 0;
    bool shutDownDone = false;

private:
    void onIdle(wxIdleEvent& event);
};

wxDECLARE_APP(Zub);
