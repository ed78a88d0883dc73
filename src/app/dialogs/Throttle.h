#pragma once
// Dialog 543 "Throttle": asks for a speed percentage, always starting at 100. run() gives
// the accepted percentage (1..1000), or 0 when cancelled.

#include <wx/dialog.h>

class wxTextCtrl;

class Throttle : public wxDialog {
public:
    explicit Throttle(wxWindow* parent);
    int run();

private:
    void onOk(wxCommandEvent& event);
    wxTextCtrl* edit_ = nullptr;
    int value_ = 0;
};
