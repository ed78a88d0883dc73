#pragma once
// The sprite viewers: one GBA sprite of 128 (OamView) or one Game Boy sprite of 40
// (GBOamView), chosen by number or scroll bar, its attributes decoded and its tiles drawn.

#include "app/dialogs/ViewerControls.h"

class wxScrollBar;
class wxTextCtrl;

// The number edit and scroll bar both sprite viewers share.
class SpriteViewerDlg : public VideoViewerDlg {
protected:
    SpriteViewerDlg(wxWindow* parent, const char* title, int dialogId, const char* placementName,
                    int last, const char* stretchKey);
    // Lays out the window round the fields the subclass added to fields().
    void finishLayout();
    wxSizer* fields() { return fields_; }
    int number_ = 0;
    ViewerPicture picture_;
    BitmapControl* bitmap_ = nullptr;

private:
    void numberTyped();
    void scrolled(wxScrollEvent& event);
    int last_;
    const char* stretchKey_;
    wxTextCtrl* edit_ = nullptr;
    wxScrollBar* scroll_ = nullptr;
    wxSizer* fields_ = nullptr;
};

class OamView : public SpriteViewerDlg {
public:
    explicit OamView(wxWindow* parent);

protected:
    void refresh() override;

private:
    wxStaticText *pos_, *mode_, *colors_, *palette_, *tile_, *priority_, *size_, *rotation_,
        *flags_;
};

class GBOamView : public SpriteViewerDlg {
public:
    explicit GBOamView(wxWindow* parent);

protected:
    void refresh() override;

private:
    wxStaticText *pos_, *tile_, *priority_, *oap_, *palette_, *flags_, *bank_;
};
