#pragma once
// Options > Preferences > UI Language > Other (dialog 522): shows the system's language and
// takes the three-letter name of the language to load. It only edits the name; loading is
// the caller's work.

#include <wx/dialog.h>

class wxTextCtrl;

class LangSelect : public wxDialog {
public:
    explicit LangSelect(wxWindow* parent);

private:
    void onOk(wxCommandEvent& event);
    wxTextCtrl* name_ = nullptr;
};
