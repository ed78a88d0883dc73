/*
 * Lays out ROM header fields as a two-column grid above an OK button, and supplies the GBA dialog
 * built that way.
 */
#include "app/dialogs/RomInfoGBA.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/DialogTexts.h"

void buildRomInfoDialog(wxDialog* dialog, int dialogId, const std::vector<RomInfoField>& fields) {
    // The grid fills row by row, so each field must add exactly two items, label then text, or the
    // later rows shift.
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 4));
    for (const RomInfoField& f : fields) {
        grid->Add(new wxStaticText(dialog, wxID_ANY, wxString::FromUTF8(f.label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        // Every text is valid UTF-8 already; an unexpected one still shows as empty, not
        // as a toolkit error.
        grid->Add(new wxStaticText(dialog, f.controlId, wxString::FromUTF8(f.text)), 0,
                  wxALIGN_CENTER_VERTICAL);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxALL | wxEXPAND, 12);
    // No handler is bound here: wxDialog itself closes on a button with the id wxID_OK.
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog->SetSizerAndFit(top);
    applyDialogTexts(dialog, dialogId);
    dialog->CentreOnParent();
}

RomInfoGBA::RomInfoGBA(wxWindow* parent, const u8* rom, size_t size)
    : wxDialog(parent, wxID_ANY, "Rom information") {
    buildRomInfoDialog(this, 516, gbaRomInfoFields(rom, size));
}
