#pragma once
// The small modal dialog that the Export Gameshark Snapshot command shows once the file is
// chosen: the title, description and notes a GBA snapshot carries, then the snapshot is
// written through the GBA machine. OK ends it with wxID_OK whether the write worked or
// not (a failure has been reported); Cancel writes nothing.

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class ExportGSASnapshot : public wxDialog {
public:
    ExportGSASnapshot(const std::string& fileName, const std::string& title, wxWindow* parent);

private:
    void onOk(wxCommandEvent& event);

    std::string fileName_;
    wxTextCtrl* title_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* notes_ = nullptr;
};
