#pragma once
// "Add cheat" (template 508): an address, a size, a number format, a value and a
// description become a GBA raw write (AddCheat) or one Game Boy GameShark code per byte
// (AddGBCheat). The rules are in app/cheat_dialogs.h; a bad address or value keeps the
// dialog open with its message.

#include <wx/dialog.h>

#include "app/cheat_dialogs.h"
#include "gba/types.h"

class wxRadioButton;
class wxTextCtrl;

class AddCheat : public wxDialog {
public:
    // gb: bankAddress holds the bank in its upper 16 bits; GBA: the address, 0 for none.
    // size and format (0-2) are the opener's choices over the stored ones; -1 keeps those.
    AddCheat(wxWindow* parent, bool gb, u32 bankAddress, bool addressGiven, int size = -1,
             int format = -1);

private:
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onSize(wxCommandEvent& event);
    void onFormat(wxCommandEvent& event);

    bool gb_;
    u32 bankAddress_;
    AddCheatForm form_;
    wxTextCtrl* address_ = nullptr;
    wxTextCtrl* value_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxRadioButton* size_[3] = {};
    wxRadioButton* format_[3] = {};
};

// Modal over the main window; wxID_OK when a cheat was added. The RAM tools give the size
// and format of their value (0-2 each), which the dialog then shows fixed.
int showAddGbaCheat(wxWindow* parent, u32 address, int size = -1, int format = -1);
int showAddGbCheat(wxWindow* parent, u32 bankAddress, int size = -1, int format = -1);
