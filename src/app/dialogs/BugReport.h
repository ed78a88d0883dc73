#pragma once
// Help > Bug Report (dialog 555): the bug report text in a read-only fixed-pitch box, and a
// button that copies it to the clipboard.

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class BugReport : public wxDialog {
public:
    explicit BugReport(wxWindow* parent);

    std::string report; // as built, CR LF line ends
private:
    void onCopy(wxCommandEvent& event);
    wxTextCtrl* edit_ = nullptr;
};
