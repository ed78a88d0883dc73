/*
 * Builds a dialog of seven check boxes and, on OK, turns the ticked ones into a bit mask that goes
 * to applyAssociations with the path of the running executable. A box's position in boxes_ is the
 * one link between control id, extension and bit, so the tables must keep the same order.
 */
#include "app/dialogs/Associate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stdpaths.h>

#include "app/dialogs/DialogTexts.h"
#include "app/file_associations.h"

namespace {

// Control ids by bit of the extension table.
constexpr int kBoxIds[7] = {1069, 1070, 1071, 1072, 1066, 1067, 1068};

} // namespace

Associate::Associate(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Associations") {
    auto* gb = new wxStaticBoxSizer(wxVERTICAL, this, "GB Types");
    auto* gba = new wxStaticBoxSizer(wxVERTICAL, this, "GBA Types");
    for (int bit = 0; bit < 7; bit++) {
        // Bits 0 to 3 fill the left group and 4 to 6 the right, so bit 5 is the second box under
        // GBA.
        wxStaticBoxSizer* group = bit < 4 ? gb : gba;
        boxes_[bit] =
            new wxCheckBox(group->GetStaticBox(), kBoxIds[bit], kAssociationExtensions[bit]);
        group->Add(boxes_[bit], 0, wxALL, 2);
    }
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(gb, 1, wxEXPAND | wxRIGHT, 8);
    groups->Add(gba, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(groups, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    applyDialogTexts(this, 514);
    CentreOnParent();
    boxes_[0]->SetFocus();
    Bind(wxEVT_BUTTON, &Associate::onOk, this, wxID_OK);
}

void Associate::onOk(wxCommandEvent&) {
    // Boxes 0 and 5 ticked give 1 | 32 = 33; with none ticked the call below still goes out, with
    // 0.
    unsigned bits = 0;
    for (int bit = 0; bit < 7; bit++)
        if (boxes_[bit]->GetValue()) bits |= 1u << bit;
    const std::string program = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    applyAssociations(bits, userAssociationFolders(), program);
    EndModal(wxID_OK);
}
