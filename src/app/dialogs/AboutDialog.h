#pragma once
// Help > About (dialog 505): the program's name and version, the credits and a link to the
// project's web page, which opens in the desktop's browser.

#include <string>

#include <wx/dialog.h>

class AboutDialog : public wxDialog {
public:
    // No parent: the box stands on its own, centred on the screen.
    AboutDialog();

    std::string version;
};
