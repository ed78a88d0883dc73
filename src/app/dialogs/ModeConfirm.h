#pragma once
// Dialog 549 "Confirm mode": the new full-screen mode stays only when confirmed within ten
// seconds. ShowModal returns wxID_OK when kept, 0 when cancelled or when the time ran out.

#include <wx/dialog.h>
#include <wx/timer.h>

class wxStaticText;

class ModeConfirm : public wxDialog {
public:
    explicit ModeConfirm(wxWindow* parent);
    ~ModeConfirm() override;

private:
    void onTick(wxTimerEvent& event);

    wxStaticText* seconds_ = nullptr;
    wxTimer timer_;
    int count_;
};
