/*
 * Shows the writer's codec names in a modal list and returns the chosen one exactly as the writer
 * spelled it.
 */
#include "app/dialogs/AviCodecChoice.h"

#include <vector>

#include <wx/app.h>
#include <wx/choicdlg.h>

#include "app/dialogs/DialogTexts.h"
#include "app/drivers/AVIWrite.h"

std::string chooseAviCodecInDialog() {
    const std::vector<std::string> codecs = listAviCodecs();
    wxArrayString names;
    for (const std::string& name : codecs)
        names.Add(wxString::FromUTF8(name));
    wxSingleChoiceDialog dialog(wxTheApp->GetTopWindow(), "Compressor:", "Video Compression",
                                names);
    applyDialogTexts(&dialog, 0);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return {};
    const int chosen = dialog.GetSelection();
    // The index picks from codecs, so names must keep its order; the check also catches
    // wxNOT_FOUND (-1).
    return chosen >= 0 && size_t(chosen) < codecs.size() ? codecs[size_t(chosen)] : std::string();
}
