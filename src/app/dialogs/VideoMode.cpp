/*
 * Lists the given video modes and keeps the packed value of the one chosen when OK is pressed.
 * Each list entry carries its mode as client data, and OK stays disabled until an entry is
 * selected.
 */
#include "app/dialogs/VideoMode.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/DialogTexts.h"

VideoMode::VideoMode(wxWindow* parent, const std::vector<ListedVideoMode>& modes)
    : wxDialog(parent, wxID_ANY, "Select video mode") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Available video modes:"), 0, wxALL, 8);
    list_ = new wxListBox(this, 1240, wxDefaultPosition, wxSize(220, 200), 0, nullptr,
                          wxLB_SINGLE | wxLB_SORT);
    // The list sorts its entries, so a row number is no index into `modes`. The mode itself
    // travels with the row, as a number stored in the pointer and never dereferenced.
    for (const ListedVideoMode& m : modes)
        list_->Append(wxString::FromUTF8(m.text),
                      reinterpret_cast<void*>(static_cast<uintptr_t>(m.mode)));
    sizer->Add(list_, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    applyDialogTexts(this, 540);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(list_->GetSelection() != wxNOT_FOUND);
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Without a selection result_ keeps its earlier value, though the dialog still closes
            // with wxID_OK.
            const int i = list_->GetSelection();
            if (i != wxNOT_FOUND)
                result_ = PackedScreenMode(
                    reinterpret_cast<uintptr_t>(list_->GetClientData(unsigned(i))));
            EndModal(wxID_OK);
        },
        wxID_OK);
    CentreOnParent();
}
