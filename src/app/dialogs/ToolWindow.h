#pragma once
// The base of every resizable tool window (the viewers of both machines and the logging
// window): chosen controls follow the right or bottom edge or stretch with the window, the
// window never shrinks below its first size, a size grip sits in the lower right corner,
// and the window's place is kept per kind in section "Viewer" of the preferences file
// (saved when the window is destroyed, restored when the next one opens).
//
// The viewer frame: windows live on the heap and are shown modeless; while "Automatic
// update" (1204) is checked the window is refreshed after every presented frame; Close
// (1128) destroys it; Enter, Esc and the title-bar close box only hide it.

#include <initializer_list>
#include <vector>

#include <wx/dialog.h>

#include "app/frame_services.h"
#include "app/tool_window_placement.h"

class wxCheckBox;
class wxFont;

class ToolWindow : public wxDialog, public IUpdateListener {
public:
    ToolWindow(wxWindow* parent, const wxString& title, const char* placementName);
    ~ToolWindow() override;

    bool automaticUpdate() const { return autoUpdate_; }
    // Joins or leaves the frame listeners.
    void setAutomaticUpdate(bool on);

    // The control ids of the viewer frame.
    static constexpr int kAutoUpdateId = 1204;
    static constexpr int kCloseId = 1128;
    static constexpr int kRefreshId = 1126;

    // The fixed-width font of listings, registers and memory.
    static wxFont fixedFont();

protected:
    // Called once the subclass has built its controls under a sizer: fits the window,
    // takes its size as the minimum, measures the anchored controls (then laid out by their
    // anchors, no longer by the sizer) and restores the stored placement.
    void initResizeLayout(std::initializer_list<AnchorEntry> anchors, bool showGrip);
    // The "Automatic update" box, bound to setAutomaticUpdate.
    wxCheckBox* makeAutoUpdateBox(wxWindow* parent, const wxString& label = "Automatic update");
    // Close (1128): leave the listeners, destroy the window.
    void closeWindow();

private:
    struct Anchored {
        wxWindow* control;
        int flags;
        AnchorRect rect;
    };
    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void storePlacement();
    wxRect gripRect() const;

    const char* placementName_;
    bool autoUpdate_ = false;
    bool laidOut_ = false;
    bool showGrip_ = false;
    wxSize initialClient_;
    std::vector<Anchored> anchored_;
    wxCheckBox* autoUpdateBox_ = nullptr;
};
