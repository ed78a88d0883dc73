#include "app/dialogs/FileDlg.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "app/file_type_names.h"
#include "services/shell_services.h"

FileDlg* currentFileDlg = nullptr;

namespace {
std::string textOrEmpty(const char* s) {
    return s ? s : "";
}
} // namespace

FileDlg::FileDlg(wxWindow* parent, const char* fileName, const char* filter, int filterIndex,
                 const char* defaultExtension, std::vector<std::string> extensionList,
                 const char* initialDirectory, const char* title, bool saveDialog, bool)
    : parent_(parent), fileName_(textOrEmpty(fileName)),
      filter_(toolkitFilterText(textOrEmpty(filter))),
      defaultExtension_(textOrEmpty(defaultExtension)),
      initialDirectory_(textOrEmpty(initialDirectory)), title_(textOrEmpty(title)),
      extensionList_(std::move(extensionList)), filterIndex_(filterIndex), saveDialog_(saveDialog) {
    currentFileDlg = this;
}

FileDlg::~FileDlg() {
    if (currentFileDlg == this) currentFileDlg = nullptr;
}

int FileDlg::runFileDialog() {
    const wxFileName initial = wxFileName(wxString::FromUTF8(fileName_));
    wxString directory = wxString::FromUTF8(initialDirectory_);
    if (initial.HasVolume() || initial.GetDirCount() > 0) directory = initial.GetPath();
    const long style =
        saveDialog_ ? wxFD_SAVE : wxFD_OPEN; // no overwrite prompt, no must-exist check
    wxFileDialog dialog(parent_, wxString::FromUTF8(title_), directory, initial.GetFullName(),
                        wxString::FromUTF8(filter_), style);
    if (filterIndex_ > 0) dialog.SetFilterIndex(filterIndex_ - 1);
    if (dialog.ShowModal() != wxID_OK) return 2;
    fileName_ = dialog.GetPath().utf8_string();
    filterIndex_ = dialog.GetFilterIndex() + 1;
    // A saved name without an extension takes the type's (or the default) one, in lower case
    // as the filters' patterns are.
    if (saveDialog_ && wxFileName(dialog.GetPath()).GetExt().empty()) {
        const size_t i = size_t(filterIndex_ - 1);
        if (i < extensionList_.size())
            fileName_ += extensionList_[i];
        else if (!defaultExtension_.empty())
            fileName_ += "." + wxString::FromUTF8(defaultExtension_).Lower().utf8_string();
    }
    return 1;
}
