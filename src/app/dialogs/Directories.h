#pragma once
// Options > Preferences > Directories (dialog 509): the twelve folder settings, each with a
// folder browser and a reset; the settings are written only when the dialog is confirmed.

#include <string>

#include <wx/dialog.h>

#include "app/directory_settings.h"

class wxTextCtrl;

class Directories : public wxDialog {
public:
    explicit Directories(wxWindow* parent);

private:
    void onBrowse(wxCommandEvent& event);
    void onReset(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);

    wxTextCtrl* boxes_[kDirectoryRows] = {};
    std::string browseStartFolder_;
};
