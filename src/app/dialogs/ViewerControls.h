#pragma once
// The pieces the video memory viewers share beside the tool-window base: the palette grid,
// and the viewer frame (stretching, saving the picture, the colour of a clicked pixel).
// The pictures and texts come from debug/video_viewers.h.

#include <functional>
#include <initializer_list>
#include <string>

#include <wx/panel.h>

#include "app/dialogs/ToolWindow.h"
#include "debug/video_viewers.h"

class BitmapControl;
class ColorControl;
class ZoomControl;
class wxCheckBox;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;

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

// A viewer window: refreshed after every frame while "Automatic update" is checked.
class VideoViewerDlg : public ToolWindow {
public:
    // dialogId names the window's texts in a language file; placementName its stored place.
    VideoViewerDlg(wxWindow* parent, const char* title, int dialogId, const char* placementName);
    void refreshAfterFrame() override { refresh(); }

protected:
    virtual void refresh() = 0;
    // The stretch check box bound to bitmap and stored in preference key at once.
    wxCheckBox* makeStretch(wxWindow* parent, BitmapControl* bitmap, const char* key);
    // The zoom control (id zoomId), the colour control and the R/G/B texts; a colour picked
    // in the zoom shows in them.
    wxSizer* makeColourColumn(wxWindow* parent, int zoomId);
    // A label and its value field in a two-column grid.
    wxStaticText* addField(wxSizer* grid, wxWindow* parent, const char* label);
    // Hands the picture as it is now to bitmap and redraws it.
    static void showPicture(BitmapControl* bitmap, const ViewerPicture& picture);
    // Asks for a name (default stem + ".png" or ".bmp" by "captureFormat") and saves.
    void savePicture(const char* stem, const ViewerPicture& picture);
    // The language's texts, then the tool window's layout round top with its anchors.
    void finishDialog(wxSizer* top, std::initializer_list<AnchorEntry> anchors, bool showGrip);
    ZoomControl* zoom_ = nullptr;
    ColorControl* swatch_ = nullptr;
    wxStaticText* red_ = nullptr;
    wxStaticText* green_ = nullptr;
    wxStaticText* blue_ = nullptr;

private:
    int dialogId_;
};

// A captioned group box in a panel of its own: the tool window's anchored layout drops the
// window's sizers once it has measured them, and a group box needs its sizer to keep its
// controls inside it. Add the controls (children of box->GetStaticBox()) to box, then
// closeGroup.
struct GroupPanel {
    wxPanel* panel;
    wxStaticBoxSizer* box;
};
GroupPanel makeGroup(wxWindow* parent, const char* caption, int orient);
wxPanel* closeGroup(const GroupPanel& group);

// A group of radio buttons with consecutive ids, the first checked, calling set with the
// chosen button's position.
wxPanel* makeChoiceGroup(wxWindow* parent, const char* caption, int firstId,
                         std::initializer_list<const char*> texts, std::function<void(int)> set);

// Text of a field, set only when it changed (no flicker on automatic update).
void setFieldText(wxStaticText* field, const std::string& text);
