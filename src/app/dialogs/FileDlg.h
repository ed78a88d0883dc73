#pragma once
// Every file the user picks, to open or to save, is picked through FileDlg: a thin wrapper
// over the toolkit's file dialog. Filters are "description|pattern|...||" texts of the
// string table; the filter index is 1-based in and out.

#include <string>
#include <vector>

class wxWindow;

class FileDlg {
public:
    FileDlg(wxWindow* parent, const char* fileName, const char* filter, int filterIndex,
            const char* defaultExtension, std::vector<std::string> extensionList,
            const char* initialDirectory, const char* title, bool saveDialog,
            bool hideReadOnly = true);
    virtual ~FileDlg();
    FileDlg(const FileDlg&) = delete;
    FileDlg& operator=(const FileDlg&) = delete;

    // Shows the dialog; 1 (OK) or 2 (cancel or failure).
    int runFileDialog();
    const char* getPathName() const { return fileName_.c_str(); }
    virtual int getFilterIndex() const { return filterIndex_; }

private:
    wxWindow* parent_;
    std::string fileName_, filter_, defaultExtension_, initialDirectory_, title_;
    std::vector<std::string> extensionList_;
    int filterIndex_;
    bool saveDialog_;
};

extern FileDlg* currentFileDlg;
