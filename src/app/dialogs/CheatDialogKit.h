#pragma once
// What the cheat dialogs share: their OK and Cancel buttons (the templates' 32771 and 32772
// are the toolkit's own OK and Cancel, so Enter and Esc work as everywhere), the fixed
// font of their lists, and a report list whose texts are asked for row by row.

#include <functional>
#include <string>

#include <wx/defs.h>
#include <wx/listctrl.h>

class wxDialog;
class wxFont;
class wxSizer;
class wxWindow;

constexpr int kCheatOkId = wxID_OK;         // 32771 in the templates
constexpr int kCheatCancelId = wxID_CANCEL; // 32772

// The parent a cheat dialog opened without one gets: the main window.
wxWindow* cheatDialogParent(wxWindow* parent);
// The lists' fixed-pitch font.
wxFont cheatListFont();
// A row of OK (and Cancel when wanted) buttons for the bottom of a dialog.
wxSizer* makeCheatButtons(wxDialog* dialog, bool withCancel);
wxString toWx(const std::string& text);

// A virtual report list: the texts come from a function of row and column.
class CheatVirtualList : public wxListCtrl {
public:
    using TextOf = std::function<std::string(long row, long column)>;
    CheatVirtualList(wxWindow* parent, wxWindowID id, const wxSize& size, TextOf textOf);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    TextOf textOf_;
};
