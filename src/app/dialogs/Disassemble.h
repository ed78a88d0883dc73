#pragma once
// The disassembly windows of both machines: the code around the program counter, the
// registers and flags, and the "Next" step. Their rules are in app/disassembly_view.h.

#include "app/dialogs/ToolWindow.h"
#include "app/disassembly_view.h"

class wxCheckBox;
class wxListBox;
class wxScrollBar;
class wxScrollEvent;
class wxStaticText;
class wxTextCtrl;

class Disassemble : public ToolWindow {
public:
    explicit Disassemble(wxWindow* parent);
    void refreshListing();
    void refreshAfterFrame() override;

private:
    void onScroll(wxScrollEvent& event);
    void onGo(wxCommandEvent& event);
    int linesThatFit() const;

    u32 top_ = 0;
    int lines_ = 1;
    ListingMode mode_ = ListingMode::Automatic;
    wxTextCtrl* address_ = nullptr;
    wxListBox* list_ = nullptr;
    wxScrollBar* scroll_ = nullptr;
    wxStaticText* registers_[17] = {};
    wxCheckBox* flags_[7] = {}; // N Z C V F I T
    wxStaticText* mode_text_ = nullptr;
};

class GBDisassemble : public ToolWindow {
public:
    explicit GBDisassemble(wxWindow* parent);
    void refreshGbListing();
    void refreshAfterFrame() override;

private:
    void onScroll(wxScrollEvent& event);
    void onGo(wxCommandEvent& event);
    int linesThatFit() const;

    u16 top_ = 0;
    u16 lastByte_ = 0;
    int lines_ = 1;
    wxTextCtrl* address_ = nullptr;
    wxListBox* list_ = nullptr;
    wxScrollBar* scroll_ = nullptr;
    wxStaticText* registers_[7] = {}; // AF BC DE HL SP PC, IFF
    wxCheckBox* flags_[4] = {};       // Z N H C
};
