#pragma once
// Dialog 554 "Fullscreen scale": the largest whole scale of the picture in full screen, 0 for
// no limit. OK stores the typed scale in appCore.fsMaxScale.

#include <wx/dialog.h>

class wxTextCtrl;

class MaxScale : public wxDialog {
public:
    explicit MaxScale(wxWindow* parent);

private:
    wxTextCtrl* edit_ = nullptr;
};
