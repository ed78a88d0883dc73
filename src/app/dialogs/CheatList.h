#pragma once
// The cheat lists: "Cheat list" (template 513) over the GBA table and "Gameboy Cheat List"
// (518) over the Game Boy table, one row per entry with its code, description, status and a
// check box that enables it. Every change goes to the cheat engine at once; the rules are in
// app/cheat_dialogs.h.

#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;

class CheatList : public wxDialog {
public:
    CheatList(wxWindow* parent, bool gb);

private:
    void refill();
    void updateButtons();
    std::vector<int> selectedIndices() const;
    int markedIndex() const;
    void onChecked(wxListEvent& event);
    void onSelection(wxListEvent& event);
    void onAdd(wxCommandEvent& event);
    void onToggle(wxCommandEvent& event);
    void onRemove(wxCommandEvent& event);
    void onRemoveAll(wxCommandEvent& event);
    void onRestore(wxCommandEvent& event);

    bool gb_;
    bool updating_ = false;
    bool restore_ = false;
    wxListCtrl* list_ = nullptr;
    wxButton* remove_ = nullptr;
    wxButton* toggle_ = nullptr;
    wxCheckBox* restoreBox_ = nullptr;
};

// View Cheat List: the list of the loaded machine, modal over the main window.
void showGbaCheatList(wxWindow* parent);
void showGbCheatList(wxWindow* parent);
void showCheatList(wxWindow* parent);
