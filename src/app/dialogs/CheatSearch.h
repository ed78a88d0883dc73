#pragma once
// "Search for cheats" (template 507), one for each machine: starts a search over the
// machine's memory blocks, narrows it by comparisons with the old values or a number, lists
// the candidates (at most 4000) and turns one into a cheat. The search lives in the search
// engine, so it goes on across openings of the dialog; the rules are in app/cheat_dialogs.h.

#include <vector>

#include <wx/dialog.h>

#include "app/cheat_dialogs.h"

class CheatVirtualList;
class wxButton;
class wxCheckBox;
class wxListEvent;
class wxRadioButton;
class wxTextCtrl;

class CheatSearch : public wxDialog {
public:
    CheatSearch(wxWindow* parent, bool gb, bool modeless);
    ~CheatSearch() override;

private:
    void fill(bool withMessages);
    void showChoices();
    void onStart(wxCommandEvent& event);
    void onSearch(wxCommandEvent& event);
    void onAddCheat(wxCommandEvent& event);
    void onUpdates(wxCommandEvent& event);
    void onRefresh(wxCommandEvent& event);
    void onSearchType(wxCommandEvent& event);
    void onCompare(wxCommandEvent& event);
    void onSize(wxCommandEvent& event);
    void onFormat(wxCommandEvent& event);
    void onSelection(wxListEvent& event);
    void onOk(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void closeDialog(int result);
    int selectedRow() const;

    bool gb_, modeless_;
    CheatSearchForm form_;
    std::vector<CheatSearchResult> rows_;
    wxTextCtrl* value_ = nullptr;
    CheatVirtualList* list_ = nullptr;
    wxButton* search_ = nullptr;
    wxButton* addCheat_ = nullptr;
    wxButton* refresh_ = nullptr;
    wxCheckBox* updates_ = nullptr;
    wxRadioButton* searchType_[2] = {};
    wxRadioButton* size_[3] = {};
    wxRadioButton* compare_[6] = {};
    wxRadioButton* format_[3] = {};
};

// Old Cheat Search: the dialog of the loaded machine, modal (the game waits) or modeless
// over the main window; a modeless one already open is closed first.
void showCheatSearch(wxWindow* parent, bool modal);
// Closes the modeless search windows (a change of machine, a new search window).
void destroyCheatSearchWindows();
bool cheatSearchWindowOpen();
