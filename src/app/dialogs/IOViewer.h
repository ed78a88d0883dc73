#pragma once
// The GBA I/O register viewer: one register of app/io_viewer_table.h at a time, as a value
// and as sixteen labelled bits, written back with "Apply".

#include "app/dialogs/ToolWindow.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;

class IOViewer : public ToolWindow {
public:
    explicit IOViewer(wxWindow* parent);
    void showIoRegister();
    void refreshAfterFrame() override { showIoRegister(); }

private:
    void onApply(wxCommandEvent& event);

    int row_ = 0;
    wxChoice* registers_ = nullptr;
    wxStaticText* value_ = nullptr;
    wxCheckBox* bits_[16] = {};
};
