#include "app/dialogs/IOViewer.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/DebugWindows.h"
#include "app/io_viewer_table.h"

namespace {

constexpr int kRegistersId = 1134;
constexpr int kValueId = 1041;
constexpr int kApplyId = 1125;
constexpr int kFirstBitId = 1380;

} // namespace

IOViewer::IOViewer(wxWindow* parent) : ToolWindow(parent, "I/O Viewer", kIoViewerPlacement) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    registers_ = new wxChoice(this, kRegistersId);
    registers_->SetFont(fixedFont());
    for (const IoRegisterRow& row : ioRegisterTable)
        registers_->Append(row.name);
    registers_->SetSelection(0);
    column->Add(registers_, 0, wxALL | wxEXPAND, 4);
    auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
    valueRow->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxRIGHT, 4);
    value_ = new wxStaticText(this, kValueId, "0000");
    value_->SetFont(fixedFont());
    valueRow->Add(value_);
    column->Add(valueRow, 0, wxALL, 4);
    // Bit 15 on top, bit 0 at the bottom.
    for (int bit = 15; bit >= 0; bit--) {
        bits_[bit] = new wxCheckBox(this, kFirstBitId + bit, wxString::Format("%2d", bit));
        bits_[bit]->SetFont(fixedFont());
        // Full width: the labels change with the register, after the layout is fixed.
        column->Add(bits_[bit], 0, wxLEFT | wxRIGHT | wxEXPAND, 4);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(makeAutoUpdateBox(this), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    buttons->Add(new wxButton(this, kRefreshId, "&Refresh"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kApplyId, "&Apply"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kCloseId, "&Close"), 0, wxALL, 4);
    column->Add(buttons);
    SetSizer(column);
    // Room for the longest bit label.
    column->SetMinSize(wxSize(420, -1));
    initResizeLayout({}, true);

    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            const int i = registers_->GetSelection();
            if (i >= 0) row_ = i;
            showIoRegister();
        },
        kRegistersId);
    // "Refresh" shows the register again, as in the other viewers.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { showIoRegister(); }, kRefreshId);
    Bind(wxEVT_BUTTON, &IOViewer::onApply, this, kApplyId);
    showIoRegister();
}

void IOViewer::showIoRegister() {
    const u16 v = ioRegisterValue(row_);
    for (int bit = 0; bit < 16; bit++) {
        bits_[bit]->SetLabel(wxString::FromUTF8(ioBitText(row_, bit)));
        bits_[bit]->Enable(ioBitWritable(row_, bit));
        bits_[bit]->SetValue((v >> bit) & 1);
    }
    value_->SetLabel(wxString::Format("%04X", v));
}

void IOViewer::onApply(wxCommandEvent&) {
    u16 v = 0;
    for (int bit = 0; bit < 16; bit++)
        if (bits_[bit]->GetValue()) v |= u16(1 << bit);
    applyIoRegister(row_, v);
    showIoRegister();
}

void openIoViewer(wxWindow* parent) {
    (new IOViewer(parent))->Show();
}
