#pragma once
// "Select codes to import" (template 523): the games of a multi-game SharkPort code file, in
// file order; the import takes the codes of the one chosen.

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxListBox;

class CodeFileChooser : public wxDialog {
public:
    CodeFileChooser(wxWindow* parent, const std::vector<std::string>& names);
    // The position of the chosen game in the file, or -1 (Cancel, Esc).
    int choose();

private:
    void onSelect(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    wxListBox* list_ = nullptr;
    wxButton* ok_ = nullptr;
    int result_ = -1;
};

// The chooser the code-file import asks (codeFileGameChooser): -1 when cancelled, -2 when
// the file offers no game (said so).
int chooseCodeFileGame(const std::string& path, int gameCount);
// Plugs chooseCodeFileGame into the code-file import.
void installCodeFileChooser();
