#pragma once
// Options > Head-Up Display > Text Display Options (dialog 558): the on-screen texts'
// colour, outline, transparency and where they are drawn. OK stores the choices, Cancel
// leaves them.

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

class TextOptions : public wxDialog {
public:
    explicit TextOptions(wxWindow* parent);

private:
    void onMethod(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);

    wxRadioButton* colours_[8] = {};
    wxRadioButton* methods_[3] = {};
    wxCheckBox* outlined_ = nullptr;
    wxCheckBox* transparent_ = nullptr;
};
