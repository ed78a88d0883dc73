#pragma once
// "GB Printer": one printed Game Boy Printer page, shown as printed, with its print size
// (1x-4x), Print... through the desktop's printing and Save... as PNG or BMP. Modal: the
// game waits while it is open, and each page gets a window of its own. The page rules are
// in app/printer_page.h.

#include <vector>

#include <wx/dialog.h>

#include "gba/types.h"

class wxRadioButton;

class PrinterWindow : public wxDialog {
public:
    // page: the printer's 5760-byte page buffer.
    PrinterWindow(wxWindow* parent, const u8* page);

private:
    void onPaintPicture(wxPaintEvent& event);
    void onScale(wxCommandEvent& event);
    void onPrint(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);

    std::vector<u8> pixels_; // palette indices, rows top-down
    int scale_ = 0;          // 0-3: 1x-4x
    wxWindow* picture_ = nullptr;
    wxRadioButton* scaleButtons_[4] = {};
};
