#include "app/dialogs/DialogTexts.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/window.h>

#include "app/language.h"

namespace {

// The id a control has in the language file.
int templateIdOf(const wxWindow* control) {
    switch (control->GetId()) {
    case wxID_OK: return 1;
    case wxID_CANCEL: return 2;
    default: return control->GetId();
    }
}

// Only controls whose label is a text of the template: not a value the dialog shows.
bool hasTemplateLabel(wxWindow* control) {
    return dynamic_cast<wxAnyButton*>(control) || dynamic_cast<wxCheckBox*>(control) ||
           dynamic_cast<wxRadioButton*>(control) || dynamic_cast<wxStaticBox*>(control);
}

// True when a label changed.
bool applyToChildren(wxWindow* parent, int dialogId) {
    bool changed = false;
    for (wxWindow* child : parent->GetChildren()) {
        const int id = templateIdOf(child);
        if (id > 0 && hasTemplateLabel(child))
            if (const std::string* text = dialogTextOf(dialogId, id)) {
                child->SetLabel(wxString::FromUTF8(*text));
                changed = true;
            }
        changed |= applyToChildren(child, dialogId);
    }
    return changed;
}

} // namespace

void applyDialogTexts(wxWindow* dialog, int dialogId) {
    if (!dialog) return;
    if (const std::string* title = dialogTextOf(dialogId, 0))
        dialog->SetLabel(wxString::FromUTF8(*title));
    // Translated labels may be longer: the dialog fits them.
    if (applyToChildren(dialog, dialogId) && dialog->GetSizer())
        dialog->GetSizer()->SetSizeHints(dialog);
}
