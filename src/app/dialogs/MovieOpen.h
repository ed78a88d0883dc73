#pragma once
// "Play Movie": a movie file (plain or inside an archive) is described before anything is
// loaded (date, length, counts, texts, the options it was made with, its ROM against the
// loaded one, red when they differ); OK plays it through the movie engine. Every change of
// the path re-reads the file. The texts and rules are in app/movie_dialogs.h.

#include <string>

#include <wx/dialog.h>

#include "app/movie_dialogs.h"

class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class MovieOpen : public wxDialog {
public:
    explicit MovieOpen(wxWindow* parent);

private:
    void refresh();
    void blank();
    void onPathChanged(wxCommandEvent& event);
    void onRefresh(wxCommandEvent& event);
    void onReadOnly(wxCommandEvent& event);
    void onPause(wxCommandEvent& event);
    void onHideBorder(wxCommandEvent& event);
    void onBrowse(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);
    void setPath(const std::string& path);

    std::string physicalPath_, logicalName_;
    MovieFileInfo info_ = {};
    bool infoValid_ = false;
    bool archiveOpenFailed_ = false;
    int refreshDepth_ = 0;

    wxTextCtrl* author_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* file_ = nullptr;
    wxTextCtrl* pauseFrame_ = nullptr;
    wxCheckBox* readOnly_ = nullptr;
    wxCheckBox* pause_ = nullptr;
    wxCheckBox* hideBorder_ = nullptr;
    wxStaticText* date_ = nullptr;
    wxStaticText* length_ = nullptr;
    wxStaticText* frames_ = nullptr;
    wxStaticText* rerecords_ = nullptr;
    wxStaticText* movieRom_ = nullptr;
    wxStaticText* yourRom_ = nullptr;
    wxRadioButton* start_[3] = {};
    wxRadioButton* system_[4] = {};
    wxRadioButton* bios_[4] = {};
};
