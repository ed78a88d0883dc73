/*
 * Builds the parts the video memory viewers share. A viewer's constructor creates its controls
 * through the VideoViewerDlg helpers and the group functions, then hands the finished sizer to
 * finishDialog. From then on refresh() redraws the window, and the stretch box calls it too.
 * Pictures arrive as blue-first ViewerPicture buffers: showPicture passes them to a BitmapControl,
 * while PaletteGridPanel keeps and scales its own. Colours picked in the zoom control come back as
 * an event and fill the swatch and the three texts.
 */
#include "app/dialogs/ViewerControls.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/AppCore.h"
#include "app/dialogs/BitmapControl.h"
#include "app/dialogs/ColorControl.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/FileDlg.h"
#include "app/dialogs/ZoomControl.h"
#include "app/language.h"
#include "app/preferences.h"
#include "debug/viewer_files.h"

namespace {

// A wxImage (red first) of a viewer picture (blue first).
wxImage toImage(const ViewerPicture& picture) {
    // The false leaves the new image uncleared, which is fine because the loop writes each of its
    // bytes. The source must hold width * height * 3 bytes without row padding.
    wxImage image(picture.width, picture.height, false);
    unsigned char* out = image.GetData();
    const size_t count = size_t(picture.width) * size_t(picture.height);
    const u8* in = picture.pixels.data();
    for (size_t i = 0; i < count; i++, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    return image;
}

const wxColour kGridColour(192, 192, 192);
const wxColour kSelectionColour(255, 0, 0);

// The 2-pixel frame of a selected cell.
void drawCellFrame(wxDC& dc, int left, int top, int cellWidth, int cellHeight) {
    // The path is drawn as lines with a transparent brush so the cell's colour stays visible
    // inside the frame.
    dc.SetPen(wxPen(kSelectionColour, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxPoint path[] = {{left, top + 1},
                            {left + cellWidth - 2, top + 1},
                            {left + cellWidth - 2, top + cellHeight - 1},
                            {left, top + cellHeight - 1},
                            {left, top}};
    dc.DrawLines(5, path);
}

} // namespace

// The comparison is made on the converted wxString, the form the label is stored in. A null field
// is ignored, so callers may pass one they never created.
void setFieldText(wxStaticText* field, const std::string& text) {
    const wxString value = wxString::FromUTF8(text);
    if (field && field->GetLabel() != value) field->SetLabel(value);
}

// The controls' parent is the static box inside the panel, not the panel itself. Until closeGroup
// the panel has no sizer, so its size is not yet meaningful.
GroupPanel makeGroup(wxWindow* parent, const char* caption, int orient) {
    auto* panel = new wxPanel(parent, wxID_ANY);
    auto* box = new wxStaticBoxSizer(orient, panel, caption);
    // Wide enough for its caption over narrow buttons.
    box->SetMinSize(wxSize(panel->GetTextExtent(caption).x + 24, -1));
    return {panel, box};
}

// SetSizerAndFit gives the panel ownership of the box and fixes its minimum size from the
// contents. It must therefore run after the last control was added.
wxPanel* closeGroup(const GroupPanel& group) {
    group.panel->SetSizerAndFit(group.box);
    return group.panel;
}

// Only the first button carries wxRB_GROUP; it starts a new group, and the buttons after it join
// that group. Each handler captures its own copies of set and of i, so button firstId + 2 reports
// 2 long after the loop ended. set is not called for the button checked at the start, so the
// caller's own default has to be position 0.
wxPanel* makeChoiceGroup(wxWindow* parent, const char* caption, int firstId,
                         std::initializer_list<const char*> texts, std::function<void(int)> set) {
    const GroupPanel group = makeGroup(parent, caption, wxVERTICAL);
    wxStaticBoxSizer* box = group.box;
    int i = 0;
    for (const char* text : texts) {
        auto* button = new wxRadioButton(box->GetStaticBox(), firstId + i, text, wxDefaultPosition,
                                         wxDefaultSize, i ? 0 : wxRB_GROUP);
        box->Add(button);
        button->Bind(wxEVT_RADIOBUTTON, [set, i](wxCommandEvent&) { set(i); });
        i++;
    }
    return closeGroup(group);
}

// ---- PaletteGridPanel --------------------------------------------------------------------

PaletteGridPanel::PaletteGridPanel(wxWindow* parent, const PaletteGrid& grid, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN), grid_(grid) {
    // The minimum size keeps a sizer from shrinking the grid below the size asked for.
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The picture is filled before the first paint event can arrive, as onPaint scales whatever
    // picture_ holds.
    paintPaletteGrid(grid_, picture_);
    Bind(wxEVT_PAINT, &PaletteGridPanel::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PaletteGridPanel::onClick, this);
}

// Call this after changing colours through grid(); a plain Refresh would paint the old picture_
// again. Background erasing is left out because onPaint covers the whole client area.
void PaletteGridPanel::repaint() {
    paintPaletteGrid(grid_, picture_);
    Refresh(false);
}

// Moves the frame only: onCellPicked is not called, so code can set a selection without triggering
// its own handler. -1 removes the frame.
void PaletteGridPanel::setSelection(int index) {
    selected_ = index;
    Refresh(false);
}

// Scales the cell picture to the client area, then draws the lines and the frame over it. The grid
// must have at least one column and one row, since both are divisors here.
void PaletteGridPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    wxImage image = toImage(picture_);
    // Nearest-neighbour scaling keeps the cells as flat colours with hard edges; smoothing would
    // blend neighbouring palette entries.
    image.Rescale(client.x, client.y, wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
    const int columns = grid_.columns();
    const int rows = grid_.rows();
    // Whole pixels only: 130 pixels over 16 columns give cells 8 wide, with 2 pixels left over at
    // the right.
    const int cellWidth = client.x / columns;
    const int cellHeight = client.y / rows;
    dc.SetPen(wxPen(kGridColour, 1));
    for (int k = 1; k < rows; k++)
        dc.DrawLine(0, k * cellHeight, client.x, k * cellHeight);
    for (int k = 1; k < columns; k++)
        dc.DrawLine(k * cellWidth, 0, k * cellWidth, client.y);
    // Cells are numbered row by row: with 16 columns, index 18 is column 2 of row 1. A panel too
    // small for one pixel per cell gets no frame.
    if (selected_ >= 0 && cellWidth > 0 && cellHeight > 0)
        drawCellFrame(dc, cellWidth * (selected_ % columns) + 1, cellHeight * (selected_ / columns),
                      cellWidth, cellHeight);
}

// The selection is stored before the callback runs, so a handler may call setSelection itself and
// its choice stands.
void PaletteGridPanel::onClick(wxMouseEvent& event) {
    const wxSize client = GetClientSize();
    const int index = paletteCellAt(grid_, event.GetX(), event.GetY(), client.x, client.y);
    if (index < 0) return;
    setSelection(index);
    if (onCellPicked) onCellPicked(index);
}

// ---- VideoViewerDlg ----------------------------------------------------------------------

VideoViewerDlg::VideoViewerDlg(wxWindow* parent, const char* title, int dialogId,
                               const char* placementName)
    : ToolWindow(parent, title, placementName), dialogId_(dialogId) {}

// Call it last in a viewer's constructor, when the controls exist. The texts come first because a
// translated caption can be wider and the layout must measure the final ones; the sizer has to be
// set before initResizeLayout uses it.
void VideoViewerDlg::finishDialog(wxSizer* top, std::initializer_list<AnchorEntry> anchors,
                                  bool showGrip) {
    applyDialogTexts(this, dialogId_);
    SetSizer(top);
    initResizeLayout(anchors, showGrip);
}

// The bitmap and the box start from the same preference, off when the key is missing. A click
// flips the bitmap's own state instead of reading the box, so the two must not be changed
// separately. The key is copied into a string because the handler outlives this call.
wxCheckBox* VideoViewerDlg::makeStretch(wxWindow* parent, BitmapControl* bitmap, const char* key) {
    auto* box = new wxCheckBox(parent, 1188, "Stretch to fit");
    const bool stretch = readIntPreference(key, 0) != 0;
    bitmap->setStretch(stretch);
    box->SetValue(stretch);
    const std::string name = key;
    box->Bind(wxEVT_CHECKBOX, [this, bitmap, name](wxCommandEvent&) {
        bitmap->setStretch(!bitmap->getStretch());
        refresh();
        writeIntPreference(name, bitmap->getStretch() ? 1 : 0);
    });
    return box;
}

// Sets the members zoom_, swatch_, red_, green_ and blue_, so a window calls it once. The handler
// is bound to the dialog although the zoom control posts to its own parent: a command event climbs
// from a panel up to the dialog.
wxSizer* VideoViewerDlg::makeColourColumn(wxWindow* parent, int zoomId) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    zoom_ = new ZoomControl(parent, zoomId, wxSize(128, 128));
    column->Add(zoom_, 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    swatch_ = new ColorControl(parent, 1129, wxSize(64, 64));
    row->Add(swatch_, 0, wxALL, 4);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    red_ = new wxStaticText(parent, 1043, "R:", wxDefaultPosition, wxSize(60, -1));
    green_ = new wxStaticText(parent, 1044, "G:", wxDefaultPosition, wxSize(60, -1));
    blue_ = new wxStaticText(parent, 1045, "B:", wxDefaultPosition, wxSize(60, -1));
    for (wxStaticText* t : {red_, green_, blue_})
        texts->Add(t, 0, wxALL, 2);
    row->Add(texts, 0, wxALL, 4);
    column->Add(row);
    Bind(EVT_COLOR_PICKED, [this](wxCommandEvent& event) {
        const u16 colour = u16(event.GetInt());
        swatch_->setColor(colour);
        const ColourTexts t = colourTexts(colour);
        setFieldText(red_, t.red);
        setFieldText(green_, t.green);
        setFieldText(blue_, t.blue);
    });
    return column;
}

// wxST_NO_AUTORESIZE keeps the value 90 pixels wide when its text changes, so the columns beside
// it do not move.
wxStaticText* VideoViewerDlg::addField(wxSizer* grid, wxWindow* parent, const char* label) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* value = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1),
                                   wxST_NO_AUTORESIZE);
    grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    return value;
}

void VideoViewerDlg::showPicture(BitmapControl* bitmap, const ViewerPicture& picture) {
    // The buffer may have moved with a new size.
    bitmap->setPixels(picture.pixels.data());
    bitmap->setPictureSize(picture.width, picture.height);
    bitmap->refreshPicture();
}

// An empty picture returns before a dialog is shown. captureFormat chooses only the suggested
// name, extension and filter (2 for BMP, 1 otherwise); the format written follows the filter the
// user leaves selected.
void VideoViewerDlg::savePicture(const char* stem, const ViewerPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const bool bmp = appCore.captureFormat == 1;
    const std::string name = pictureDefaultName(stem, appCore.captureFormat);
    FileDlg dialog(this, name.c_str(), loadResourceString(107).c_str(), bmp ? 2 : 1,
                   bmp ? "BMP" : "PNG", {".png", ".bmp"}, "", loadResourceString(91).c_str(), true);
    if (dialog.runFileDialog() != 1) return;
    savePictureFile(dialog.getPathName(), picture, pictureFilterIsBmp(dialog.getFilterIndex()));
}
