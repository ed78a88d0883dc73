#pragma once
// "Record Movie": the movie file, author and description, the system, where recording
// starts and which BIOS the GBA runs with; OK starts recording through the movie engine and
// closes, a failure keeps the dialog open. The choices' rules are in app/movie_dialogs.h.

#include <wx/dialog.h>

#include "app/movie_dialogs.h"

class wxRadioButton;
class wxTextCtrl;

class MovieCreate : public wxDialog {
public:
    explicit MovieCreate(wxWindow* parent);

private:
    void showChoices();
    void onStart(wxCommandEvent& event);
    void onSystem(wxCommandEvent& event);
    void onBios(wxCommandEvent& event);
    void onBrowse(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);
    void setPath(const std::string& path);

    RecordMovieForm form_;
    wxRadioButton* start_[3] = {};
    wxRadioButton* system_[4] = {};
    wxRadioButton* bios_[4] = {};
    wxTextCtrl* author_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* file_ = nullptr;
};

// The BIOS file choice of Options > Emulation: an open dialog that stores the chosen path
// as the BIOS file; "useBios" is not changed.
void chooseBiosFile(wxWindow* parent);
// The movie file choice of both movie dialogs; empty when cancelled.
std::string chooseMovieFile(wxWindow* parent, bool saveDialog);
