#pragma once
// The "Rewind Settings" dialog: the rewind interval in seconds and the number of states kept.
// Its result is -1 when cancelled, else the interval in sixths of a second in bits 0-15 and
// the slot count in bits 16-31 (applyRewindSettings takes it as it is).

#include <wx/dialog.h>

class wxTextCtrl;

class RewindInterval : public wxDialog {
public:
    RewindInterval(wxWindow* parent, float intervalSeconds, int slots);
    // Shows the dialog modally and returns its result.
    int run();

private:
    void onOk(wxCommandEvent& event);

    wxTextCtrl* intervalBox_ = nullptr;
    wxTextCtrl* slotsBox_ = nullptr;
    int result_ = -1;
};
