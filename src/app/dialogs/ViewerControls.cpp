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
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/FileDlg.h"
#include "app/language.h"
#include "app/preferences.h"
#include "debug/viewer_files.h"

namespace {

// A wxImage (red first) of a viewer picture (blue first).
wxImage toImage(const ViewerPicture& picture) {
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

wxColour toColour(u16 c) {
    return wxColour((c & 0x1F) << 3, ((c >> 5) & 0x1F) << 3, ((c >> 10) & 0x1F) << 3);
}

const wxColour kGridColour(192, 192, 192);
const wxColour kSelectionColour(255, 0, 0);

// The 2-pixel frame of a selected cell.
void drawCellFrame(wxDC& dc, int left, int top, int cellWidth, int cellHeight) {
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

void setFieldText(wxStaticText* field, const std::string& text) {
    const wxString value = wxString::FromUTF8(text);
    if (field && field->GetLabel() != value) field->SetLabel(value);
}

wxStaticBoxSizer* makeChoiceGroup(wxWindow* parent, const char* caption, int firstId,
                                  std::initializer_list<const char*> texts,
                                  std::function<void(int)> set) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    // Wide enough for its caption over narrow buttons.
    box->SetMinSize(wxSize(parent->GetTextExtent(caption).x + 24, -1));
    int i = 0;
    for (const char* text : texts) {
        auto* button = new wxRadioButton(box->GetStaticBox(), firstId + i, text, wxDefaultPosition,
                                         wxDefaultSize, i ? 0 : wxRB_GROUP);
        box->Add(button);
        button->Bind(wxEVT_RADIOBUTTON, [set, i](wxCommandEvent&) { set(i); });
        i++;
    }
    return box;
}

// ---- BitmapPanel -------------------------------------------------------------------------

BitmapPanel::BitmapPanel(wxWindow* parent, const ViewerPicture* picture, wxSize size)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, size,
                       wxHSCROLL | wxVSCROLL | wxBORDER_SUNKEN),
      picture_(picture), size_(size) {
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(1, 1);
    Bind(wxEVT_PAINT, &BitmapPanel::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BitmapPanel::onClick, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (stretch_) Refresh(false);
        event.Skip();
    });
}

void BitmapPanel::setStretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    refreshPicture();
}

void BitmapPanel::refreshPicture() {
    if (stretch_)
        SetVirtualSize(1, 1);
    else
        SetVirtualSize(picture_->width, picture_->height);
    Refresh(false);
}

void BitmapPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (picture_->width <= 0 || picture_->height <= 0) return;
    wxImage image = toImage(*picture_);
    const wxSize client = GetClientSize();
    if (stretch_) {
        if (client.x <= 0 || client.y <= 0) return;
        image.Rescale(client.x, client.y, wxIMAGE_QUALITY_NEAREST);
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    } else {
        DoPrepareDC(dc);
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
}

void BitmapPanel::onClick(wxMouseEvent& event) {
    if (picture_->pixels.empty()) return;
    const wxSize client = GetClientSize();
    int scrollX = 0, scrollY = 0;
    CalcUnscrolledPosition(0, 0, &scrollX, &scrollY);
    int x, y;
    if (!pictureClickPoint(*picture_, stretch_, event.GetX(), event.GetY(), client.x, client.y,
                           scrollX, scrollY, x, y))
        return;
    copyPixelBlock(*picture_, x, y, block_);
    if (onPixelPicked) onPixelPicked(x, y, block_);
}

// ---- ZoomPanel ---------------------------------------------------------------------------

ZoomPanel::ZoomPanel(wxWindow* parent, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &ZoomPanel::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ZoomPanel::onClick, this);
}

void ZoomPanel::setBlock(const u8* block) {
    std::memcpy(block_, block, sizeof block_);
    selected_ = -1;
    Refresh(false);
}

void ZoomPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int cellWidth = client.x / 8;
    const int cellHeight = client.y / 8;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < 64; i++) {
        const u8* p = block_ + 3 * i;
        dc.SetBrush(wxBrush(wxColour(p[2], p[1], p[0])));
        dc.DrawRectangle(cellWidth * (i % 8), cellHeight * (i / 8), cellWidth, cellHeight);
    }
    dc.SetPen(wxPen(kGridColour, 1));
    for (int k = 0; k < 8; k++) {
        dc.DrawLine(0, k * cellHeight, client.x, k * cellHeight);
        dc.DrawLine(k * cellWidth, 0, k * cellWidth, client.y);
    }
    if (selected_ >= 0)
        drawCellFrame(dc, cellWidth * (selected_ % 8) + 1, cellHeight * (selected_ / 8), cellWidth,
                      cellHeight);
}

void ZoomPanel::onClick(wxMouseEvent& event) {
    const wxSize client = GetClientSize();
    const int cell = zoomCellAt(event.GetX(), event.GetY(), client.x, client.y);
    if (cell < 0) return;
    selected_ = cell;
    Refresh(false);
    if (onColourPicked) onColourPicked(pixelToBgr555(block_ + 3 * cell));
}

// ---- ColourSwatch ------------------------------------------------------------------------

ColourSwatch::ColourSwatch(wxWindow* parent, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN) {
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ColourSwatch::onPaint, this);
}

void ColourSwatch::setColour(u16 colour) {
    colour_ = colour;
    Refresh(false);
}

void ColourSwatch::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(toColour(colour_)));
    dc.Clear();
}

// ---- PaletteGridPanel --------------------------------------------------------------------

PaletteGridPanel::PaletteGridPanel(wxWindow* parent, const PaletteGrid& grid, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN), grid_(grid) {
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    paintPaletteGrid(grid_, picture_);
    Bind(wxEVT_PAINT, &PaletteGridPanel::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PaletteGridPanel::onClick, this);
}

void PaletteGridPanel::repaint() {
    paintPaletteGrid(grid_, picture_);
    Refresh(false);
}

void PaletteGridPanel::setSelection(int index) {
    selected_ = index;
    Refresh(false);
}

void PaletteGridPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    wxImage image = toImage(picture_);
    image.Rescale(client.x, client.y, wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
    const int columns = grid_.columns();
    const int rows = grid_.rows();
    const int cellWidth = client.x / columns;
    const int cellHeight = client.y / rows;
    dc.SetPen(wxPen(kGridColour, 1));
    for (int k = 1; k < rows; k++)
        dc.DrawLine(0, k * cellHeight, client.x, k * cellHeight);
    for (int k = 1; k < columns; k++)
        dc.DrawLine(k * cellWidth, 0, k * cellWidth, client.y);
    if (selected_ >= 0 && cellWidth > 0 && cellHeight > 0)
        drawCellFrame(dc, cellWidth * (selected_ % columns) + 1, cellHeight * (selected_ / columns),
                      cellWidth, cellHeight);
}

void PaletteGridPanel::onClick(wxMouseEvent& event) {
    const wxSize client = GetClientSize();
    const int index = paletteCellAt(grid_, event.GetX(), event.GetY(), client.x, client.y);
    if (index < 0) return;
    setSelection(index);
    if (onCellPicked) onCellPicked(index);
}

// ---- VideoViewerDlg ----------------------------------------------------------------------

VideoViewerDlg::VideoViewerDlg(wxWindow* parent, const char* title, int dialogId, bool resizable)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (resizable ? wxRESIZE_BORDER : 0)),
      dialogId_(dialogId) {
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { closeWindow(); });
}

VideoViewerDlg::~VideoViewerDlg() {
    setAutoUpdate(false);
}

void VideoViewerDlg::setAutoUpdate(bool on) {
    if (on == listening_) return;
    listening_ = on;
    if (on)
        attachUpdateListener(this);
    else
        detachUpdateListener(this);
}

void VideoViewerDlg::finishDialog(wxSizer* top) {
    applyDialogTexts(this, dialogId_);
    SetSizerAndFit(top);
}

void VideoViewerDlg::closeWindow() {
    setAutoUpdate(false);
    Destroy();
}

wxCheckBox* VideoViewerDlg::makeAutoUpdate(wxWindow* parent, const char* text) {
    auto* box = new wxCheckBox(parent, 1204, text);
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { setAutoUpdate(event.IsChecked()); });
    return box;
}

wxCheckBox* VideoViewerDlg::makeStretch(wxWindow* parent, BitmapPanel* bitmap, const char* key) {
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

wxSizer* VideoViewerDlg::makeColourColumn(wxWindow* parent) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    zoom_ = new ZoomPanel(parent, wxSize(128, 128));
    column->Add(zoom_, 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    swatch_ = new ColourSwatch(parent, wxSize(64, 64));
    row->Add(swatch_, 0, wxALL, 4);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    red_ = new wxStaticText(parent, 1043, "R:");
    green_ = new wxStaticText(parent, 1044, "G:");
    blue_ = new wxStaticText(parent, 1045, "B:");
    for (wxStaticText* t : {red_, green_, blue_})
        texts->Add(t, 0, wxALL, 2);
    row->Add(texts, 0, wxALL, 4);
    column->Add(row);
    zoom_->onColourPicked = [this](u16 colour) {
        swatch_->setColour(colour);
        const ColourTexts t = colourTexts(colour);
        setFieldText(red_, t.red);
        setFieldText(green_, t.green);
        setFieldText(blue_, t.blue);
    };
    return column;
}

wxStaticText* VideoViewerDlg::addField(wxSizer* grid, wxWindow* parent, const char* label) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* value = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1),
                                   wxST_NO_AUTORESIZE);
    grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    return value;
}

void VideoViewerDlg::savePicture(const char* stem, const ViewerPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const bool bmp = appCore.captureFormat == 1;
    const std::string name = pictureDefaultName(stem, appCore.captureFormat);
    FileDlg dialog(this, name.c_str(), loadResourceString(107).c_str(), bmp ? 2 : 1,
                   bmp ? "BMP" : "PNG", {".png", ".bmp"}, "", loadResourceString(91).c_str(), true);
    if (dialog.runFileDialog() != 1) return;
    savePictureFile(dialog.getPathName(), picture, pictureFilterIsBmp(dialog.getFilterIndex()));
}
