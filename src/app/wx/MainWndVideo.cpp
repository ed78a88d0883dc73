// Options > Video: the render method and its driver options, window sizes and full-screen
// modes with their confirmation, full-screen behaviour, special effects and the graphics
// layers; and the small dialogs these commands show.
#include <cstdint>
#include <cstring>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/AppCore.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/DriverPorts.h"
#include "app/drivers/IDisplay.h"
#include "app/frame_services.h"
#include "app/preferences.h"
#include "app/video_commands.h"
#include "app/window_geometry.h"
#include "app/wx/MainWnd.h"
#include "app/wx/Zub.h"
#include "gba/io_registers.h"
#include "gba/video_line.h"
#include "services/system.h"

namespace {

// Dialog 549: the new full-screen mode stays only when confirmed within ten seconds.
class ModeConfirmDialog : public wxDialog {
public:
    explicit ModeConfirmDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Confirm mode") {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Do you want to keep the current mode?"), 0,
                   wxALL, 10);
        // The member initialisers have run before this body, so count_ already holds the full time
        // and the label starts with it.
        seconds_ = new wxStaticText(this, 1247, wxString::Format("%d", count_));
        sizer->Add(seconds_, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 10);
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        SetSizerAndFit(sizer);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
        // Cancel and the close box end with 0 instead of wxID_CANCEL, the same value a timeout
        // gives, because confirmVideoMode compares the result with 0 alone.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); }, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
        // The timer has no other owner, so its events arrive at the timer object itself and are
        // bound there. It ticks once every 1000 ms.
        timer_.Bind(wxEVT_TIMER, &ModeConfirmDialog::onTick, this);
        timer_.Start(1000);
        CentreOnParent();
    }
    ~ModeConfirmDialog() override { timer_.Stop(); }

private:
    void onTick(wxTimerEvent&) {
        // The timer starts in the constructor, before ShowModal. A tick that comes too early is
        // ignored and does not count, since EndModal may be called only while the dialog is modal.
        if (!IsModal()) return;
        // The tick function works on count_ itself, and the test for 0 must come after it.
        // Reaching 0 gives the same answer as Cancel.
        seconds_->SetLabel(wxString::Format("%d", modeConfirmTick(count_)));
        if (count_ == 0) EndModal(0);
    }

    wxStaticText* seconds_ = nullptr;
    wxTimer timer_;
    int count_ = kModeConfirmSeconds;
};

// Dialog 554: the largest whole scale of the picture in full screen, 0 for no limit.
class MaxScaleDialog : public wxDialog {
public:
    explicit MaxScaleDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Fullscreen scale") {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Enter the maxium fullscreen scale:"), 0, wxALL,
                   8);
        edit_ = new wxTextCtrl(this, 1041, wxString::Format("%d", appCore.fsMaxScale));
        sizer->Add(edit_, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Enter 0 to use maximum scale."), 0, wxALL, 8);
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
        SetSizerAndFit(sizer);
        // Only OK has a handler here. Cancel takes the ordinary wxDialog route and leaves
        // fsMaxScale unchanged.
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                appCore.fsMaxScale = parseMaxScale(edit_->GetValue().utf8_string());
                EndModal(wxID_OK);
            },
            wxID_OK);
        CentreOnParent();
    }

private:
    wxTextCtrl* edit_ = nullptr;
};

// Dialog 540: the full-screen modes, sorted; OK needs a selection.
class VideoModeDialog : public wxDialog {
public:
    VideoModeDialog(wxWindow* parent, const std::vector<ListedVideoMode>& modes)
        : wxDialog(parent, wxID_ANY, "Select video mode") {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Available video modes:"), 0, wxALL, 8);
        list_ = new wxListBox(this, 1240, wxDefaultPosition, wxSize(220, 200), 0, nullptr,
                              wxLB_SINGLE | wxLB_SORT);
        // The list sorts its entries, so a row number does not match the index in modes. The
        // packed mode therefore travels with its row as client data, stored as a number in the
        // pointer and never dereferenced.
        for (const ListedVideoMode& m : modes)
            list_->Append(wxString::FromUTF8(m.text),
                          reinterpret_cast<void*>(static_cast<uintptr_t>(m.mode)));
        sizer->Add(list_, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
        SetSizerAndFit(sizer);
        // Nothing is selected at first, so OK starts disabled, and the list's selection event
        // enables it.
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
        list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
            if (wxWindow* ok = FindWindow(wxID_OK))
                ok->Enable(list_->GetSelection() != wxNOT_FOUND);
        });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                const int i = list_->GetSelection();
                // The selection is tested again here, because asking for the client data needs a
                // valid row. Without one, result_ keeps its cancelled value.
                if (i != wxNOT_FOUND)
                    result_ = PackedScreenMode(
                        reinterpret_cast<uintptr_t>(list_->GetClientData(unsigned(i))));
                EndModal(wxID_OK);
            },
            wxID_OK);
        CentreOnParent();
    }
    PackedScreenMode result() const { return result_; }

private:
    wxListBox* list_ = nullptr;
    // This starts as cancelled and is changed only by OK with a selection, so the caller can
    // ignore what ShowModal returns.
    PackedScreenMode result_ = kScreenModeCancelled;
};

// The surface back-end's choice of a full-screen mode. There is one display driver here
// (the default one), so no driver list is shown.
PackedScreenMode pickVideoMode(DisplayDriverGuid** driverOut) {
    const ScreenInfo screen = queryScreenInfo();
    // Without known screen data there is no mode list to build, so the choice counts as cancelled
    // and no dialog appears.
    if (!screen.known) return kScreenModeCancelled;
    VideoModeDialog dialog(wxGetApp().mainWnd,
                           fullScreenModeList(screen.width, screen.height, screen.bitsPerPixel));
    dialog.ShowModal();
    const PackedScreenMode mode = dialog.result();
    // A null driver tells the caller that the default one was meant. After a cancel the caller's
    // pointer is not touched.
    if (mode != kScreenModeCancelled && driverOut) *driverOut = nullptr;
    return mode;
}

// Before a modal window in full screen with triple buffering, the display shows its
// ordinary surface so that the dialog can be seen.
void prepareForDialog() {
    if (!isFullScreenMode(appCore.videoMode) || !appCore.tripleBuffering) return;
    if (IDisplay* d = wxGetApp().activeDisplay) d->yieldToGdi();
}

// The driver settings are synchronised even without an active display; the running display, if
// there is one, is then told of the single option by its key.
void applyOption(const char* name, int value) {
    syncDriverSettings();
    if (IDisplay* d = wxGetApp().activeDisplay) d->applyDriverOption(name, value);
}

} // namespace

void MainWnd::postConfirmVideoMode() {
    // The question is queued for the event loop, so it opens after the menu command that changed
    // the mode has returned.
    CallAfter([this] { confirmVideoMode(); });
}

void MainWnd::confirmVideoMode() {
    // Callers post this without checking first. The test is made here, when the queued call runs,
    // so window sizes and other render methods end without a question.
    if (appCore.renderMethod != DISPLAY_DIRECTDRAW || !isFullScreenMode(appCore.videoMode)) return;
    if (appCore.tripleBuffering)
        if (IDisplay* d = wxGetApp().activeDisplay) d->yieldToGdi();
    // No frame runs while the question is open: the last one is shown in the new mode.
    if (romLoaded) presentFrameAndRefresh();
    ModeConfirmDialog dialog(this);
    // Cancel, closing and running out of time all give 0. The window then goes to mode 1, the size
    // of menu item 40011, and not to whatever mode was used before.
    if (dialog.ShowModal() == 0) applyVideoMode(1);
}

void MainWnd::registerVideoCommands() {
    displaySettings.pickDirectDrawMode = pickVideoMode;
    CommandTable& c = commands;
    // This does two jobs: it records the id as a check item and returns the callback that sets the
    // mark. The value function is copied into that callback, which outlives this function, so it
    // must not refer to locals of the registration.
    const auto check = [this](int id, auto&& value) {
        checkItems_.insert(id);
        return [value](int, CommandUiState& s) { s.checked = value(); };
    };
    // Render Method popup.
    const int methods[4] = {40228, 40229, 40230, 40231};
    // The position in the array is the stored render method, so 40230 stands for method 2.
    // Changing the order of the ids would change what they select.
    for (int method = 0; method < 4; method++)
        c.add(
            methods[method],
            [method](int) {
                appCore.renderMethod = method;
                wxGetApp().changeRenderMethod();
            },
            check(methods[method], [method] { return appCore.renderMethod == method; }));
    const struct {
        int id;
        bool AppCore::*flag;
    } flags[] = {{40070, &AppCore::ddrawEmulationOnly},
                 {40071, &AppCore::ddrawUseVideoMemory},
                 {40192, &AppCore::tripleBuffering},
                 {40009, &AppCore::vsync}};
    for (const auto& f : flags) {
        // The member pointer is copied out of the table, because the table is a local array that
        // is gone by the time the command runs. The options below do the same.
        bool AppCore::*flag = f.flag;
        c.add(
            f.id,
            [flag](int) {
                appCore.*flag = !(appCore.*flag);
                syncDriverSettings();
            },
            check(f.id, [flag] { return appCore.*flag; }));
    }
    // Two ids share one field with the values 0 and 1, so choosing one clears the mark of the
    // other. The key is the name by which the display knows the option.
    const struct {
        int id;
        int AppCore::*field;
        const char* key;
        int value;
    } options[] = {
        {40233, &AppCore::d3dFilter, "d3dFilter", 0}, {40234, &AppCore::d3dFilter, "d3dFilter", 1},
        {40237, &AppCore::glFilter, "glFilter", 0},   {40238, &AppCore::glFilter, "glFilter", 1},
        {40239, &AppCore::glType, "glType", 0},       {40240, &AppCore::glType, "glType", 1}};
    for (const auto& o : options) {
        int AppCore::*field = o.field;
        const char* key = o.key;
        const int value = o.value;
        c.add(
            o.id,
            [field, key, value](int) {
                appCore.*field = value;
                applyOption(key, value);
            },
            check(o.id, [field, value] { return appCore.*field == value; }));
    }

    // Window sizes and full-screen modes.
    c.addRange(
        40010, 40013,
        [this](int id) {
            // Ids 40010 to 40013 stand for video modes 0 to 3. The size is applied before the
            // question is posted, so the posted call judges the new mode.
            applyWindowSizeCommand(id);
            postConfirmVideoMode();
        },
        [](int id, CommandUiState& s) { s.checked = appCore.videoMode == id - 40010; });
    for (int id = 40010; id <= 40013; id++)
        checkItems_.insert(id);
    const struct {
        int id, mode, width, height;
    } fullScreen[] = {{40076, 4, 320, 240}, {40077, 5, 640, 480}, {40164, 6, 800, 600}};
    for (const auto& f : fullScreen) {
        const int mode = f.mode, width = f.width, height = f.height;
        checkItems_.insert(f.id);
        c.add(
            f.id,
            [this, mode, width, height](int) {
                // Size and depth are stored before applyVideoMode is called, so they are in place
                // when the switch happens. A mode that is already current is not applied a second
                // time.
                appCore.fsWidth = width;
                appCore.fsHeight = height;
                appCore.fsColorDepth = 16;
                if (appCore.videoMode != mode) applyVideoMode(mode);
                postConfirmVideoMode();
            },
            [mode](int, CommandUiState& s) {
                // Availability is kept from mode 4 upwards, so 800 by 600, mode 6, reads entry 2.
                // A mode below 4 in this table would index before the array.
                s.enabled = fullScreenModeAvailable[mode - 4];
                s.checked = appCore.videoMode == mode;
            });
    }
    checkItems_.insert(40191);
    c.add(
        40191, [this](int) { otherFullScreen(); },
        [](int, CommandUiState& s) { s.checked = appCore.videoMode == 7; });
    c.add(40273, [this](int) {
        prepareForDialog();
        MaxScaleDialog dialog(this);
        dialog.ShowModal();
    });
    c.add(
        40089,
        [this](int) {
            appCore.stretch = !appCore.stretch;
            // The current mode is applied again so that the new stretch setting takes hold, and
            // the display is blanked only after that.
            applyVideoMode(appCore.videoMode);
            if (IDisplay* d = wxGetApp().activeDisplay) d->blankScreen();
        },
        check(40089, [] { return appCore.stretch; }));
    c.add(
        40255, [](int) { appCore.autoHideMenu = !appCore.autoHideMenu; },
        check(40255, [] { return appCore.autoHideMenu; }));
    c.add(
        40033,
        [](int) {
            disableSfx = !disableSfx;
            // The line renderer is chosen again at once, but only with a game loaded on
            // machineKind 0; otherwise just the flag changes.
            if (romLoaded && machineKind == 0) gbaSelectLineRenderer();
        },
        check(40033, [] { return disableSfx != 0; }));

    // Graphics Layers popup.
    c.addRange(
        40127, 40134, [](int id) { toggleUserLayer(id); },
        [](int id, CommandUiState& s) {
            // The mark shows the layer's bit in userLayerMask. With machineKind 0 the eight layers
            // can all be switched, on other machines only those that layerUsableOnGameBoy accepts.
            s.checked = (userLayerMask & layerBitOfCommand(id)) != 0;
            s.enabled = machineKind == 0 || layerUsableOnGameBoy(id);
        });
    for (int id = 40127; id <= 40134; id++)
        checkItems_.insert(id);
}

// Lets the active display pick a mode, stores size, depth and driver, and then switches to mode 7.
// Without a display, or after a cancel, nothing is changed.
void MainWnd::otherFullScreen() {
    IDisplay* display = wxGetApp().activeDisplay;
    if (!display) return;
    prepareForDialog();
    DisplayDriverGuid* driver = nullptr;
    const PackedScreenMode picked = display->pickFullScreenMode(&driver);
    if (picked == kScreenModeCancelled) return;
    // The choice packs depth above bit 24, width in the next 12 bits and height in the lowest 12.
    // For 800 by 600 at 16 bits it is 0x10320258: shifting by 12 and masking gives 0x320, or 800,
    // the low part 0x258 is 600, and the top 0x10 is 16.
    const int width = int((picked >> 12) & 0xFFF), height = int(picked & 0xFFF);
    const int depth = int(picked >> 24);
    AppCore& a = appCore;
    // A null driver is the same as before only if none had been chosen. A given one must match the
    // stored 16 bytes, which count only while videoDriverGuidChosen is set.
    const bool sameDriver =
        driver ? (a.videoDriverGuidChosen && std::memcmp(a.videoDriverGuid, driver->bytes, 16) == 0)
               : !a.videoDriverGuidChosen;
    // The mode number is part of the test, so the same size reached through mode 6 still goes on
    // to mode 7.
    if (width == a.fsWidth && height == a.fsHeight && depth == a.fsColorDepth && sameDriver &&
        a.videoMode == 7)
        return;
    a.fsWidth = width;
    a.fsHeight = height;
    a.fsColorDepth = depth;
    // A chosen driver is written to the preferences together with its identifier. Going back to
    // the default writes only the flag, so the identifier stored earlier stays there.
    if (driver) {
        std::memcpy(a.videoDriverGuid, driver->bytes, 16);
        a.videoDriverGuidChosen = true;
        a.defaultVideoDriver = false;
        writeIntPreference("defaultVideoDriver", 0);
        writeBinaryPreference("videoDriverGUID", a.videoDriverGuid, 16);
    } else {
        a.videoDriverGuidChosen = false;
        a.defaultVideoDriver = true;
        writeIntPreference("defaultVideoDriver", 1);
    }
    // The switch comes after the fields above are set, and the question is posted last so that it
    // concerns the new mode.
    applyVideoMode(7);
    postConfirmVideoMode();
}
