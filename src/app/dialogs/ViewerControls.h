#pragma once
// The pieces the video memory viewers share: a panel showing a viewer picture (stretched or
// scrolled) that reports clicks, the 8 by 8 enlargement, a colour swatch, the palette grid,
// and the modeless window frame (automatic update, stretching, saving the picture, the
// colour of a clicked pixel). The pictures and texts come from debug/video_viewers.h.

#include <functional>
#include <initializer_list>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "app/frame_services.h"
#include "debug/video_viewers.h"

class wxCheckBox;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;

// Shows the owner's picture; the owner keeps it alive and calls refreshPicture after a
// change. A click inside the picture reports the picture point and its 8 by 8 block.
class BitmapPanel : public wxScrolledWindow {
public:
    BitmapPanel(wxWindow* parent, const ViewerPicture* picture, wxSize size);
    void setStretch(bool stretch);
    bool getStretch() const { return stretch_; }
    void refreshPicture();
    std::function<void(int x, int y, const u8* block)> onPixelPicked;

protected:
    // The size it was made with, whatever the picture's (which only sets the scroll extent).
    wxSize DoGetBestSize() const override { return size_; }

private:
    void onPaint(wxPaintEvent& event);
    void onClick(wxMouseEvent& event);
    const ViewerPicture* picture_;
    wxSize size_;
    bool stretch_ = false;
    u8 block_[192] = {};
};

// An 8 by 8 block enlarged, with a grid; a click selects a cell and reports its colour.
class ZoomPanel : public wxPanel {
public:
    ZoomPanel(wxWindow* parent, wxSize size);
    void setBlock(const u8* block);
    std::function<void(u16 colour)> onColourPicked;

private:
    void onPaint(wxPaintEvent& event);
    void onClick(wxMouseEvent& event);
    u8 block_[192] = {};
    int selected_ = -1;
};

// One colour, filling the panel.
class ColourSwatch : public wxPanel {
public:
    ColourSwatch(wxWindow* parent, wxSize size);
    void setColour(u16 colour);

private:
    void onPaint(wxPaintEvent& event);
    u16 colour_ = 0;
};

// The palette grid: the cells stretched over the panel, grid lines and the selected cell's
// frame; a click selects a cell and reports its index.
class PaletteGridPanel : public wxPanel {
public:
    PaletteGridPanel(wxWindow* parent, const PaletteGrid& grid, wxSize size);
    PaletteGrid& grid() { return grid_; }
    // Repaints the cells from the grid's colours.
    void repaint();
    void setSelection(int index);
    std::function<void(int index)> onCellPicked;

private:
    void onPaint(wxPaintEvent& event);
    void onClick(wxMouseEvent& event);
    PaletteGrid grid_;
    ViewerPicture picture_;
    int selected_ = -1;
};

// A modeless viewer window: destroyed when closed, refreshed after every frame while
// "Automatic update" is checked.
class VideoViewerDlg : public wxDialog, public IUpdateListener {
public:
    // dialogId names the window's texts in a language file.
    VideoViewerDlg(wxWindow* parent, const char* title, int dialogId, bool resizable);
    ~VideoViewerDlg() override;
    void refreshAfterFrame() override { refresh(); }

protected:
    virtual void refresh() = 0;
    // The "Automatic update" check box (text as the window names it).
    wxCheckBox* makeAutoUpdate(wxWindow* parent, const char* text);
    // The stretch check box bound to bitmap and stored in preference key at once.
    wxCheckBox* makeStretch(wxWindow* parent, BitmapPanel* bitmap, const char* key);
    // The zoom panel, the swatch and the R/G/B texts, wired to bitmap's clicks by the caller.
    wxSizer* makeColourColumn(wxWindow* parent);
    // A label and its value field in a two-column grid.
    wxStaticText* addField(wxSizer* grid, wxWindow* parent, const char* label);
    // Asks for a name (default stem + ".png" or ".bmp" by "captureFormat") and saves.
    void savePicture(const char* stem, const ViewerPicture& picture);
    void closeWindow();
    // The language's texts, then the window fitted round top.
    void finishDialog(wxSizer* top);
    ZoomPanel* zoom_ = nullptr;
    ColourSwatch* swatch_ = nullptr;
    wxStaticText* red_ = nullptr;
    wxStaticText* green_ = nullptr;
    wxStaticText* blue_ = nullptr;

private:
    void setAutoUpdate(bool on);
    int dialogId_;
    bool listening_ = false;
};

// A group of radio buttons with consecutive ids, the first checked, calling set with the
// chosen button's position.
wxStaticBoxSizer* makeChoiceGroup(wxWindow* parent, const char* caption, int firstId,
                                  std::initializer_list<const char*> texts,
                                  std::function<void(int)> set);

// Text of a field, set only when it changed (no flicker on automatic update).
void setFieldText(wxStaticText* field, const std::string& text);
