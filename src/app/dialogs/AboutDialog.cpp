/*
 * Builds the About box as one centred column of texts, a link and an OK button, all in the
 * constructor. The dialog owns its controls and its sizer, so nothing is deleted here.
 */
#include "app/dialogs/AboutDialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/DialogTexts.h"
#include "app/version.h"

namespace {

constexpr int kVersionText = 1419, kLink = 1187;

const char* const kCredits[] = {
    "A Game Boy, Game Boy Color and Game Boy Advance emulator",
    "for frame-exact, tool-assisted play:",
    "movies of every frame's input, re-recording from states,",
    "Lua scripts, cheats, RAM search and watch, debugging viewers.",
    "Written by the Zub developers.",
};

} // namespace

// The null parent needs wxDIALOG_NO_PARENT beside it, since wxWidgets would otherwise pick the
// application's top window as the parent.
AboutDialog::AboutDialog()
    : wxDialog(nullptr, wxID_ANY, "About Zub", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT),
      version(kProgramVersion) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, "Zub");
    // Each Larger() scales the font by about 1.2, so two of them give roughly 1.44 times the
    // normal size.
    name->SetFont(name->GetFont().Larger().Larger().Bold());
    top->Add(name, 0, wxALIGN_CENTER | wxTOP, 12);
    top->Add(new wxStaticText(this, wxID_ANY, "Version"), 0, wxALIGN_CENTER | wxTOP, 6);
    top->Add(new wxStaticText(this, kVersionText, wxString::FromUTF8(version)), 0, wxALIGN_CENTER);
    top->AddSpacer(10);
    for (const char* line : kCredits)
        top->Add(new wxStaticText(this, wxID_ANY, line), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 16);
    // The control opens its address with the desktop's opener, never through a shell.
    top->Add(new wxHyperlinkCtrl(this, kLink, ZUB_HOME_URL, ZUB_HOME_URL), 0,
             wxALIGN_CENTER | wxTOP, 10);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_CENTER | wxALL, 12);
    SetSizerAndFit(top);
    applyDialogTexts(this, 505);
    // Centred after the fit, because the position depends on the final size.
    CentreOnScreen();
}
