#pragma once
// The memory viewer windows of both machines (one class, told which machine it shows) and
// the small "Enter address and size" dialog of their dump Load and Save.

#include <wx/dialog.h>

#include "app/dialogs/ToolWindow.h"
#include "app/memory_dump.h"

class MemoryViewer;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class MemoryViewerDlg : public ToolWindow {
public:
    MemoryViewerDlg(wxWindow* parent, ViewerMachine machine);
    void refreshAfterFrame() override;
    void showCaretAddress(u32 address);

private:
    void onGo(wxCommandEvent& event);
    void onLoad(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);
    void setDataSize(int size);

    ViewerMachine machine_;
    MemoryViewerPreferences prefs_;
    MemoryViewer* viewer_ = nullptr;
    wxTextCtrl* current_ = nullptr;
    wxTextCtrl* address_ = nullptr;
    wxChoice* regions_ = nullptr;
    wxRadioButton* sizes_[3] = {};
    wxCheckBox* decimal_ = nullptr;
    wxCheckBox* align_ = nullptr;
};

// Address and size of a dump; a size given beforehand (the file's length on Load) is
// shown and cannot be changed.
class MemoryViewerAddressSize : public wxDialog {
public:
    MemoryViewerAddressSize(wxWindow* parent, u32 address, long long size);
    // True on OK with both fields read as hexadecimal.
    bool run();
    u32 address() const { return address_; }
    u32 size() const { return size_; }

private:
    void onOk(wxCommandEvent& event);
    wxTextCtrl* addressBox_ = nullptr;
    wxTextCtrl* sizeBox_ = nullptr;
    u32 address_ = 0;
    u32 size_ = 0;
};
