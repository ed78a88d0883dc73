/*
 * Supplies the pieces the cheat dialogs are built from: a fallback parent, a fixed-pitch font, a
 * button row, UTF-8 conversion and a list that asks a callback for its cells.
 */
#include "app/dialogs/CheatDialogKit.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/sizer.h>

wxWindow* cheatDialogParent(wxWindow* parent) {
    return parent ? parent : wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

wxFont cheatListFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT);
    // The system font can be missing or proportional on some platforms, and columns of codes would
    // then not line up.
    if (!font.IsOk() || !font.IsFixedWidth())
        font = wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    return font;
}

wxSizer* makeCheatButtons(wxDialog* dialog, bool withCancel) {
    auto* row = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(dialog, kCheatOkId, "&OK");
    ok->SetDefault();
    row->AddButton(ok);
    if (withCancel) row->AddButton(new wxButton(dialog, kCheatCancelId, "&Cancel"));
    // Puts the buttons in the platform's own order, so it must follow the last AddButton.
    row->Realize();
    return row;
}

wxString toWx(const std::string& text) {
    return wxString::FromUTF8(text);
}

CheatVirtualList::CheatVirtualList(wxWindow* parent, wxWindowID id, const wxSize& size,
                                   TextOf textOf)
    : wxListCtrl(parent, id, wxDefaultPosition, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      textOf_(std::move(textOf)) {
    SetFont(cheatListFont());
}

// Runs whenever the control needs a cell, so whatever the callback reads must live as long as the
// list.
wxString CheatVirtualList::OnGetItemText(long item, long column) const {
    return textOf_ ? toWx(textOf_(item, column)) : wxString();
}
