/*
 * Gives tool windows anchored resizing, a size grip, a remembered place and an optional refresh
 * after each frame. A subclass builds its controls under a sizer and then calls initResizeLayout
 * once, which records their first rectangles and restores the stored placement. From then on
 * onSize places the anchored controls from those records. The destructor leaves the frame
 * listeners and stores the placement.
 */
#include "app/dialogs/ToolWindow.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/preferences.h"

namespace {

constexpr int kGripSize = 14;

} // namespace

ToolWindow::ToolWindow(wxWindow* parent, const wxString& title, const char* placementName)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX),
      placementName_(placementName) {
    Bind(wxEVT_SIZE, &ToolWindow::onSize, this);
    Bind(wxEVT_PAINT, &ToolWindow::onPaint, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { closeWindow(); }, kCloseId);
}

ToolWindow::~ToolWindow() {
    // A window destroyed with the program (or with its owner) must not stay in the list.
    detachUpdateListener(this);
    storePlacement();
}

wxFont ToolWindow::fixedFont() {
    return wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
}

void ToolWindow::setAutomaticUpdate(bool on) {
    // Returning early on an unchanged state keeps the window from being attached twice.
    if (on == autoUpdate_) return;
    autoUpdate_ = on;
    if (on)
        attachUpdateListener(this);
    else
        detachUpdateListener(this);
    // The box exists only after makeAutoUpdateBox. SetValue sends no checkbox event, so this does
    // not call back into the method.
    if (autoUpdateBox_) autoUpdateBox_->SetValue(on);
}

wxCheckBox* ToolWindow::makeAutoUpdateBox(wxWindow* parent, const wxString& label) {
    autoUpdateBox_ = new wxCheckBox(parent, kAutoUpdateId, label);
    autoUpdateBox_->SetValue(autoUpdate_);
    autoUpdateBox_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        setAutomaticUpdate(!autoUpdate_);
        e.Skip(); // the window may store the new choice
    });
    return autoUpdateBox_;
}

void ToolWindow::closeWindow() {
    // Destroy() may delete a top-level window only later, when events are idle, so the window
    // leaves the listeners first and gets no frame in between.
    setAutomaticUpdate(false);
    Destroy();
}

void ToolWindow::initResizeLayout(std::initializer_list<AnchorEntry> anchors, bool showGrip) {
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Layout();
    SetMinSize(GetSize());
    showGrip_ = showGrip;
    // Measured before the stored size is applied: onSize takes all its differences from this size.
    initialClient_ = GetClientSize();
    for (const AnchorEntry& a : anchors) {
        wxWindow* control = FindWindow(a.id);
        // An id without a control is passed over, so an anchor list may name controls that a
        // window lacks.
        if (!control) continue;
        const wxRect r = control->GetRect();
        anchored_.push_back({control, a.flags, {r.x, r.y, r.x + r.width, r.y + r.height}});
    }
    // From here on the anchors place the controls; the sizer only gave the first layout.
    SetSizer(nullptr, true);
    // Set before SetSize below, so that the resize to the stored size already moves the anchored
    // controls.
    laidOut_ = true;

    WindowPlacement placement;
    if (fetchWindowPlacement(getPreferencesPath(), placementName_, placement) == 0) {
        const wxSize minimum = GetMinSize();
        // A stored width below the minimum is raised to it: edges 100 and 300 with a minimum of
        // 400 give 400.
        const int w = std::max(placement.right - placement.left, minimum.x);
        const int h = std::max(placement.bottom - placement.top, minimum.y);
        SetSize(placement.left, placement.top, w, h);
        if (placement.showCmd == kShowMaximized) Maximize(true);
    }
}

void ToolWindow::onSize(wxSizeEvent& event) {
    event.Skip();
    if (!laidOut_ || IsIconized()) return;
    const wxSize client = GetClientSize();
    const int dx = client.x - initialClient_.x, dy = client.y - initialClient_.y;
    for (const Anchored& a : anchored_) {
        // Each rectangle is worked out from the first layout, not from the present one, so
        // repeated resizing adds up no error. A client area grown from 400x300 to 450x320 gives dx
        // 50 and dy 20.
        const AnchorRect r = applyAnchor(a.rect, a.flags, dx, dy);
        a.control->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // The whole window is repainted, as the grip's old lines would otherwise stay where the corner
    // used to be.
    if (showGrip_) Refresh();
}

wxRect ToolWindow::gripRect() const {
    const wxSize client = GetClientSize();
    return wxRect(client.x - kGripSize, client.y - kGripSize, kGripSize, kGripSize);
}

void ToolWindow::onPaint(wxPaintEvent&) {
    // wxWidgets requires a wxPaintDC in every paint handler, so it is made even when no grip is
    // drawn.
    wxPaintDC dc(this);
    if (!showGrip_ || IsMaximized()) return;
    const wxRect g = gripRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // Draws three diagonals, at 4, 8 and 12 pixels from the corner.
    for (int k = 4; k < kGripSize; k += 4)
        dc.DrawLine(g.GetRight() - k, g.GetBottom(), g.GetRight(), g.GetBottom() - k);
}

void ToolWindow::storePlacement() {
    // A window that never finished its layout has no place worth storing and leaves the stored one
    // alone.
    if (!laidOut_ || !placementName_) return;
    WindowPlacement placement;
    const wxRect r = GetScreenRect();
    placement.showCmd = IsMaximized() ? kShowMaximized : kShowNormal;
    placement.left = r.x;
    placement.top = r.y;
    // Right and bottom lie one past the last pixel, so initResizeLayout gets the width back by
    // subtraction: 100 + 300 is stored as 400, and 400 - 100 is 300.
    placement.right = r.x + r.width;
    placement.bottom = r.y + r.height;
    // A failed store is not reported: the next window opens where its layout puts it.
    storeWindowPlacement(getPreferencesPath(), placementName_, placement);
}
