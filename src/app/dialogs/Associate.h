#pragma once
// Options > Preferences > Associate (dialog 514): the game-file extensions the desktop should
// open with this program. OK adds the ticked ones; nothing is ever removed, and the boxes
// start clear (the current bindings are not read).

#include <wx/dialog.h>

class wxCheckBox;

class Associate : public wxDialog {
public:
    explicit Associate(wxWindow* parent);

private:
    void onOk(wxCommandEvent& event);
    wxCheckBox* boxes_[7] = {};
};
