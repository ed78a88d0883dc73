/*
 * Draws the background and the sprite palette as two grids of cells, with the GBA and the Game Boy
 * served by one base class and told apart by gameBoy_. refresh() loads the colours into both
 * grids. A click travels from a grid through onCellPicked to picked(), which splits the colour
 * into its parts and shows them. The save buttons write one grid's colours to a file. The two
 * subclasses supply only the title, the dialog id and the machine.
 */
#include "app/dialogs/PaletteView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/dialogs/ColorControl.h"
#include "app/dialogs/FileDlg.h"
#include "app/language.h"
#include "debug/viewer_files.h"

PaletteViewBase::PaletteViewBase(wxWindow* parent, const char* title, int dialogId, bool gameBoy)
    : VideoViewerDlg(parent, title, dialogId,
                     gameBoy ? kGbPaletteViewPlacement : kPaletteViewPlacement),
      gameBoy_(gameBoy) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Click on a color for more information"), 0, wxALL,
             6);
    auto* grids = new wxBoxSizer(wxHORIZONTAL);
    const wxSize size = gameBoy ? wxSize(128, 256) : wxSize(256, 256);
    // Builds one captioned grid. The panel is a child of the static box that surrounds it, and
    // gets its id afterwards because its constructor takes none.
    const auto makeGrid = [&](const char* caption, int id, const PaletteGrid& grid) {
        const GroupPanel group = makeGroup(this, caption, wxVERTICAL);
        auto* panel = new PaletteGridPanel(group.box->GetStaticBox(), grid, size);
        panel->SetId(id);
        group.box->Add(panel, 1, wxEXPAND | wxALL, 4);
        grids->Add(closeGroup(group), 1, wxEXPAND | wxALL, 4);
        return panel;
    };
    background_ = makeGrid(gameBoy ? "BG" : "Background", 1121,
                           gameBoy ? gbPaletteGrid(0) : gbaPaletteGrid(0));
    sprites_ = makeGrid("Sprite", 1122, gameBoy ? gbPaletteGrid(32) : gbaPaletteGrid(512));
    top->Add(grids, 1, wxEXPAND);

    auto* info = new wxBoxSizer(wxHORIZONTAL);
    auto* fields = new wxFlexGridSizer(2, 4, 8);
    address_ = addField(fields, this, gameBoy ? "Index:" : "Address:");
    address_->SetId(1042);
    red_ = addField(fields, this, "R:");
    green_ = addField(fields, this, "G:");
    blue_ = addField(fields, this, "B:");
    value_ = addField(fields, this, "Value:");
    info->Add(fields, 0, wxALL, 6);
    swatch_ = new ColorControl(this, 1129, wxSize(64, 64));
    info->Add(swatch_, 0, wxALL, 6);
    top->Add(info);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* saveBg = new wxButton(this, 1130, "Save BG...");
    auto* saveObj = new wxButton(this, 1131, "Save OBJ...");
    auto* refreshButton = new wxButton(this, 1127, "&Refresh");
    auto* close = new wxButton(this, kCloseId, "&Close");
    buttons->Add(saveBg, 0, wxALL, 4);
    buttons->Add(saveObj, 0, wxALL, 4);
    buttons->Add(refreshButton, 0, wxALL, 4);
    buttons->Add(makeAutoUpdateBox(this, "Automatic update"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 4);
    buttons->Add(close, 0, wxALL, 4);
    top->Add(buttons);
    finishDialog(top, {}, false);

    saveBg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePalette(background_, "bg.pal"); });
    saveObj->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePalette(sprites_, "obj.pal"); });
    refreshButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); });
    // Set once both grids are stored, because picked() compares the sender with background_ and
    // clears the selection in the other one.
    background_->onCellPicked = [this](int index) { picked(background_, index); };
    sprites_->onCellPicked = [this](int index) { picked(sprites_, index); };
    // A virtual call made in a constructor runs this class's own refresh(), which is enough
    // because neither subclass overrides it.
    refresh();
}

void PaletteViewBase::refresh() {
    for (PaletteGridPanel* panel : {background_, sprites_}) {
        if (gameBoy_)
            loadGbPalette(panel->grid());
        else
            loadGbaPalette(panel->grid());
        panel->repaint();
    }
}

// The colour is looked up by the cell's index within its grid, while the address or index shown
// also counts the grid's offset. Afterwards the other grid loses its selection, so only the grid
// the details come from keeps one.
void PaletteViewBase::picked(PaletteGridPanel* from, int index) {
    const u16 colour = from->grid().colours[index];
    const int value = index + from->grid().offset;
    setFieldText(address_, gameBoy_ ? gbPaletteIndexText(value) : gbaPaletteAddressText(value));
    // A colour holds five bits each of red, green and blue from the lowest bit up, so each part
    // runs from 0 to 31: 0x7C1F gives R 31, G 0, B 31.
    setFieldText(red_, std::to_string(colour & 0x1F));
    setFieldText(green_, std::to_string((colour >> 5) & 0x1F));
    setFieldText(blue_, std::to_string((colour >> 10) & 0x1F));
    setFieldText(value_, paletteValueText(colour));
    swatch_->setColor(colour);
    (from == background_ ? sprites_ : background_)->setSelection(-1);
}

// The file type comes from the filter picked in the dialog, not from the extension of the typed
// name. The colours written are those loaded by the last refresh().
void PaletteViewBase::savePalette(PaletteGridPanel* grid, const char* name) {
    FileDlg dialog(this, name, loadResourceString(123).c_str(), 1, "PAL", {".pal", ".pal", ".act"},
                   "", loadResourceString(124).c_str(), true);
    if (dialog.runFileDialog() != 1) return;
    PaletteFileKind kind;
    if (!paletteKindOfFilter(dialog.getFilterIndex(), kind)) return; // "All Files"
    savePaletteFile(kind, dialog.getPathName(), grid->grid().colours, grid->grid().count);
}

PaletteView::PaletteView(wxWindow* parent) : PaletteViewBase(parent, "Palette View", 527, false) {}

GBPaletteView::GBPaletteView(wxWindow* parent)
    : PaletteViewBase(parent, "GB Palette Viewer", 548, true) {}
