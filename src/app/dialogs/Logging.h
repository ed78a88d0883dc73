#pragma once
// The logging window: every line logged since the program started (kept by the shell, see
// app/screen_messages.h), new lines as they come while it is open, the verbose log
// categories, Save and Clear. One at most; closing it destroys it, the log stays.

#include "app/dialogs/ToolWindow.h"
#include "app/log_window_text.h"

class wxTextCtrl;

class Logging : public ToolWindow {
public:
    explicit Logging(wxWindow* parent);
    ~Logging() override;
    void refreshAfterFrame() override {}
    void appendPiece(const std::string& piece);

private:
    void onSave(wxCommandEvent& event);
    void onClear(wxCommandEvent& event);

    wxTextCtrl* edit_ = nullptr;
    LogWindowText text_;
};
