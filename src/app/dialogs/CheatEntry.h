#pragma once
// The code-entry dialog (template 519) of every cheat kind: a description and a box of
// codes pasted one or many at a time; OK hands every piece to the kind's code adder
// (app/cheat_dialogs.h), which reports bad codes itself. Cancel adds nothing.

#include <wx/dialog.h>

class wxTextCtrl;

class CheatEntry : public wxDialog {
public:
    // kind: a CheatEntryKind.
    CheatEntry(wxWindow* parent, int kind);

private:
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    int kind_;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* codes_ = nullptr;
};

// Shows the dialog modally over the main window; wxID_OK after OK, 0 after Cancel.
int runCheatEntry(wxWindow* parent, int kind);
