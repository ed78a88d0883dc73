#pragma once
// Dialog 540 "Select video mode": the full-screen modes, sorted; OK needs a selection. The
// surface back-end shows it when asked for another full-screen mode.

#include <vector>

#include <wx/dialog.h>

#include "app/video_commands.h"

class wxListBox;

class VideoMode : public wxDialog {
public:
    VideoMode(wxWindow* parent, const std::vector<ListedVideoMode>& modes);
    // The chosen mode, kScreenModeCancelled when none was.
    PackedScreenMode result() const { return result_; }

private:
    wxListBox* list_ = nullptr;
    PackedScreenMode result_ = kScreenModeCancelled;
};
