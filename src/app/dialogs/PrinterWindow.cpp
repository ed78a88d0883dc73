/*
 * Shows one printed Game Boy page in a modal window and lets it be printed or saved. The
 * constructor decodes the page into pixels_, and painting, printing and saving all start from that
 * copy. The chosen size in scale_ affects printing only; the preview follows its panel. Printing
 * goes through a one-page printout that notes whether it has already shown an error, so onPrint()
 * does not show a second one.
 */
#include "app/dialogs/PrinterWindow.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/FileDlg.h"
#include "app/language.h"
#include "app/printer_page.h"
#include "services/shell_services.h"

namespace {

constexpr int kPictureId = 1094, kScaleIds[4] = {1100, 1101, 1102, 1103};
// The template's button ids (32774 Print, 32773 Save, 32771 Close) are above what the
// toolkit takes: the buttons carry ids of their own and their language texts by the
// template's.
constexpr int kPrintId = 1110, kSaveId = 1111, kCloseId = 1112;
// Pairs each button's own id with the template id under which its language text is found.
constexpr struct {
    int id, templateId;
} kTemplateButtons[] = {{kPrintId, 32774}, {kSaveId, 32773}, {kCloseId, 32771}};

// The image is created without clearing because the copy fills it; the RGB data must therefore be
// exactly three bytes for each pixel of the picture.
wxImage pictureImage(const std::vector<u8>& pixels) {
    const std::vector<u8> rgb = printerPictureRgb(pixels);
    wxImage image(kPrinterPictureWidth, kPrinterPictureHeight, false);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    return image;
}

// One page: the picture at the page's top-left corner at the chosen size in printer pixels.
class PrinterPrintout : public wxPrintout {
public:
    // Keeps a reference to the pixels, not a copy, so the vector must outlive the printout. In
    // onPrint() it belongs to the window, and the printout is a local.
    PrinterPrintout(const std::vector<u8>& pixels, int scale)
        : wxPrintout(wxString::FromUTF8(loadResourceString(168))), pixels_(pixels), scale_(scale) {}
    // The base class has to run, since it is what starts the document; its failure is shown here
    // and noted in reported.
    bool OnBeginDocument(int startPage, int endPage) override {
        if (wxPrintout::OnBeginDocument(startPage, endPage)) return true;
        showErrorBox(63, "Error on StartDoc");
        reported = true;
        return false;
    }
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
        *minPage = *maxPage = *fromPage = *toPage = 1;
    }
    // The page number is ignored because HasPage() admits only page 1.
    bool OnPrintPage(int) override {
        wxDC* dc = GetDC();
        int screenX = 0, screenY = 0, printerX = 0, printerY = 0;
        GetPPIScreen(&screenX, &screenY);
        GetPPIPrinter(&printerX, &printerY);
        // The size depends on both resolutions, those of the screen and of the printer, as well as
        // on the chosen scale.
        const PrintSize size = printerPrintSize(scale_, screenX, screenY, printerX, printerY);
        const wxImage image = pictureImage(pixels_);
        const wxBitmap bitmap(image.Scale(size.width, size.height, wxIMAGE_QUALITY_NORMAL));
        if (!dc || !dc->IsOk() || !bitmap.IsOk()) {
            // The page could not be drawn: the document is given up rather than printed blank.
            showErrorBox(65, "Error printing on StretchDIBits");
            reported = true;
            return false;
        }
        // With a user scale of 1 a drawing unit is one device pixel, so the bitmap keeps the size
        // worked out above.
        dc->SetUserScale(1.0, 1.0);
        dc->DrawBitmap(bitmap, 0, 0, false);
        return true;
    }

    bool reported = false; // a failure was shown already

private:
    const std::vector<u8>& pixels_;
    int scale_;
};

} // namespace

// page is only read during construction; the window keeps the decoded pixels.
PrinterWindow::PrinterWindow(wxWindow* parent, const u8* page)
    : wxDialog(parent, wxID_ANY, "GB Printer"), pixels_(decodePrinterPage(page)),
      scale_(readPrinterScale()) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The picture at twice its size, in a frame one pixel wider on every side.
    picture_ = new wxPanel(this, kPictureId, wxDefaultPosition,
                           wxSize(kPrinterPictureWidth * 2 + 2, kPrinterPictureHeight * 2 + 2),
                           wxBORDER_NONE);
    top->Add(picture_, 0, wxALL, 8);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Print Size");
    const char* names[4] = {"&1x", "&2x", "&3x", "&4x"};
    for (int i = 0; i < 4; i++) {
        scaleButtons_[i] =
            new wxRadioButton(sizeBox->GetStaticBox(), kScaleIds[i], names[i], wxDefaultPosition,
                              wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        scaleButtons_[i]->SetValue(i == scale_);
        sizeBox->Add(scaleButtons_[i], 0, wxALL, 3);
    }
    side->Add(sizeBox, 0, wxBOTTOM | wxEXPAND, 8);
    auto* print = new wxButton(this, kPrintId, "&Print...");
    print->SetDefault();
    side->Add(print, 0, wxBOTTOM | wxEXPAND, 5);
    side->Add(new wxButton(this, kSaveId, "&Save..."), 0, wxBOTTOM | wxEXPAND, 5);
    side->Add(new wxButton(this, kCloseId, "&Close"), 0, wxEXPAND);
    top->Add(side, 0, wxALL, 8);
    SetSizerAndFit(top);
    applyDialogTexts(this, 520);
    // These three buttons do not carry their template ids, so their texts are looked up by
    // template id and set one by one. A text that is not found leaves the English label.
    for (const auto& b : kTemplateButtons)
        if (const std::string* text = dialogTextOf(520, b.templateId))
            if (wxWindow* button = FindWindow(b.id)) button->SetLabel(wxString::FromUTF8(*text));
    // Escape now acts as a click on Close and so ends the dialog through the same handler.
    SetEscapeId(kCloseId);
    SetAffirmativeId(kCloseId);

    picture_->Bind(wxEVT_PAINT, &PrinterWindow::onPaintPicture, this);
    // One handler covers the whole id range, so the four scale ids must stay consecutive.
    Bind(wxEVT_RADIOBUTTON, &PrinterWindow::onScale, this, kScaleIds[0], kScaleIds[3]);
    Bind(wxEVT_BUTTON, &PrinterWindow::onPrint, this, kPrintId);
    Bind(wxEVT_BUTTON, &PrinterWindow::onSave, this, kSaveId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, kCloseId);
    CentreOnScreen();
}

// The one-pixel margin on each side is left out of the scaling: the designed panel is twice the
// picture plus 2, which leaves exactly double size. An area of 2 or less has no room for a
// picture.
void PrinterWindow::onPaintPicture(wxPaintEvent&) {
    wxPaintDC dc(picture_);
    const wxSize area = picture_->GetClientSize();
    if (area.x <= 2 || area.y <= 2) return;
    const wxImage image = pictureImage(pixels_).Scale(area.x - 2, area.y - 2);
    dc.DrawBitmap(wxBitmap(image), 1, 1, false);
}

// The index of the button is the stored scale, so id 1102 gives 2, which is 3x. It is written at
// once, and the next window starts with it.
void PrinterWindow::onScale(wxCommandEvent& event) {
    for (int i = 0; i < 4; i++)
        if (kScaleIds[i] == event.GetId()) scale_ = i;
    writePrinterScale(scale_);
}

// The print dialog is held to one page, with no range, selection or printing to a file.
void PrinterWindow::onPrint(wxCommandEvent&) {
    wxPrintDialogData data;
    data.EnablePageNumbers(false);
    data.EnableSelection(false);
    data.EnablePrintToFile(false);
    data.SetMinPage(1);
    data.SetMaxPage(1);
    data.SetFromPage(1);
    data.SetToPage(1);
    data.SetNoCopies(1);
    wxPrinter printer(&data);
    PrinterPrintout printout(pixels_, scale_);
    if (printer.Print(this, &printout, true)) return;
    // Print() also returns false when the user cancels, which is no error and gets no message.
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR && !printout.reported)
        showErrorBox(63, "Error on StartDoc");
}

// The pixels are passed on without scale_, so the print size has no effect on the saved picture.
void PrinterWindow::onSave(wxCommandEvent&) {
    zeroPlaybackBuffer();
    const FileChoice c = printerSaveChoice();
    FileDlg dialog(this, c.initialName.c_str(), loadResourceString(c.filterId).c_str(),
                   c.filterIndex, c.defaultExtension.c_str(), c.extensions, "",
                   loadResourceString(c.titleId).c_str(), true);
    if (dialog.runFileDialog() != 1) return;
    savePrinterPicture(dialog.getPathName(), dialog.getFilterIndex(), pixels_);
}
