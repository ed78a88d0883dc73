/*
 * Shows two tool windows, one for GBA code and one for GB code, each with a listing, registers and
 * flags. Both are driven by top_, the address the listing starts from. Go, Next, Goto and the
 * scroll bar set top_ and then refresh, which redraws the window from the current machine state.
 * The refresh also stores the line count, and for GB the last byte shown; the next scroll or step
 * uses them, so a refresh must come first, and each constructor ends with one.
 */
#include "app/dialogs/Disassemble.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DebugWindows.h"
#include "app/memory_dump.h"

namespace {

// Control ids used by both windows. The register texts take 1000 + r, at most 1016, which stays
// below the lowest id here, 1021.
enum ControlId {
    kAddressId = 1042,
    kGoId = 1135,
    kListId = 1196,
    kScrollId = 1218,
    kNextId = 1021,
    kGotoPcId = 1124,
    kAutomaticId = 1199,
    kArmId = 1200,
    kThumbId = 1201,
    kModeId = 1143,
};

// The scroll bar only produces scroll codes: it always sits in the middle.
void centreScrollBar(wxScrollBar* bar) {
    // Position 50 in a range of 100 leaves room on both sides, so the bar can keep sending line
    // and page events either way. onScroll puts it back here after each event.
    bar->SetScrollbar(50, 1, 100, 1);
}

// Translates a wx scroll event into the code the listing rules take. The wx event types are
// run-time values, not constants, so a chain of comparisons stands where a switch would not
// compile. A released thumb becomes Other.
ListingScroll scrollCode(const wxScrollEvent& event) {
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_SCROLL_LINEUP) return ListingScroll::LineUp;
    if (t == wxEVT_SCROLL_LINEDOWN) return ListingScroll::LineDown;
    if (t == wxEVT_SCROLL_PAGEUP) return ListingScroll::PageUp;
    if (t == wxEVT_SCROLL_PAGEDOWN) return ListingScroll::PageDown;
    return ListingScroll::Other;
}

// Estimates the height of a row, since the list box is not asked for it: a 16-pixel character
// height counts as 22.
int listItemHeight(const wxListBox* list) {
    // GTK draws each row with some padding around the text.
    return list->GetCharHeight() + 6;
}

// Replaces the whole content of the list. Freeze and Thaw bracket the change so that the list is
// painted once, not after each line.
void showListing(wxListBox* list, const Listing& listing) {
    list->Freeze();
    list->Clear();
    for (const std::string& line : listing.lines)
        list->Append(wxString::FromUTF8(line));
    // A negative current means no line is to be marked; Clear has already dropped the old
    // selection.
    if (listing.current >= 0) list->SetSelection(listing.current);
    list->Thaw();
}

// Makes a value field of constant width: wxST_NO_AUTORESIZE stops SetLabel from resizing it, so
// changing values do not shift the layout. The font must be set before the text is measured. Room
// is kept for eight characters plus 4 pixels.
wxStaticText* fixedStatic(wxWindow* parent, int id) {
    auto* text =
        new wxStaticText(parent, id, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    text->SetFont(ToolWindow::fixedFont());
    // Sized for the widest value in its own font: the layout is fixed once measured.
    text->SetMinSize(text->GetTextExtent("00000000") + wxSize(4, 0));
    text->SetLabel("00000000");
    return text;
}

// The box is disabled because it only displays a flag; the refresh can still change it with
// SetValue, which sends no event.
wxCheckBox* flagBox(wxWindow* parent, int id, const char* label) {
    auto* box = new wxCheckBox(parent, id, label);
    box->Disable();
    return box;
}

} // namespace

Disassemble::Disassemble(wxWindow* parent)
    : ToolWindow(parent, "Disassemble", kDisassemblePlacement) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts the group that ARM and THUMB join. Its first button begins selected, which
    // matches the initial value of mode_.
    top->Add(new wxRadioButton(this, kAutomaticId, "Automatic", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP),
             0, wxALL, 4);
    top->Add(new wxRadioButton(this, kArmId, "ARM"), 0, wxALL, 4);
    top->Add(new wxRadioButton(this, kThumbId, "THUMB"), 0, wxALL, 4);
    address_ = new wxTextCtrl(this, kAddressId, "", wxDefaultPosition, wxSize(100, -1));
    address_->SetMaxLength(8);
    top->Add(address_, 0, wxALL, 4);
    auto* go = new wxButton(this, kGoId, "Go");
    go->SetDefault();
    top->Add(go, 0, wxALL, 4);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    list_ = new wxListBox(this, kListId, wxDefaultPosition, wxSize(420, 300));
    list_->SetFont(fixedFont());
    middle->Add(list_, 0, wxALL, 4);
    scroll_ = new wxScrollBar(this, kScrollId, wxDefaultPosition, wxSize(-1, 300), wxSB_VERTICAL);
    centreScrollBar(scroll_);
    middle->Add(scroll_, 0, wxTOP | wxBOTTOM, 4);

    auto* regs = new wxFlexGridSizer(2, 2, 8);
    for (int r = 0; r < 17; r++) {
        regs->Add(new wxStaticText(this, wxID_ANY, wxString::Format("R%d:", r)));
        registers_[r] = fixedStatic(this, 1000 + r);
        regs->Add(registers_[r]);
    }
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(regs, 0, wxALL, 4);
    // Four columns, so the seven flags fill two rows: N Z C V, then F I T.
    auto* flagRow = new wxGridSizer(4, 2, 2);
    static constexpr const char* kFlagNames[7] = {"N", "Z", "C", "V", "F", "I", "T"};
    static constexpr int kFlagIds[7] = {1210, 1211, 1212, 1213, 1214, 1215, 1216};
    for (int f = 0; f < 7; f++) {
        flags_[f] = flagBox(this, kFlagIds[f], kFlagNames[f]);
        flagRow->Add(flags_[f]);
    }
    right->Add(flagRow, 0, wxALL, 4);
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    modeRow->Add(new wxStaticText(this, wxID_ANY, "Mode:"), 0, wxRIGHT, 4);
    mode_text_ = fixedStatic(this, kModeId);
    modeRow->Add(mode_text_);
    right->Add(modeRow, 0, wxALL, 4);
    middle->Add(right, 0);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(makeAutoUpdateBox(this), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    bottom->Add(new wxButton(this, kRefreshId, "Refresh"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kNextId, "Next"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kGotoPcId, "Goto R15"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kCloseId, "Close"), 0, wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top);
    column->Add(middle);
    column->Add(bottom);
    SetSizer(column);
    // Names the controls that follow the window's height: the list and the scroll bar grow, the
    // bottom row moves down. A button added to that row needs its own entry here to move with it.
    initResizeLayout({{kListId, kAnchorHeighten},
                      {kRefreshId, kAnchorMoveY},
                      {kCloseId, kAnchorMoveY},
                      {kNextId, kAnchorMoveY},
                      {kAutoUpdateId, kAnchorMoveY},
                      {kGotoPcId, kAnchorMoveY},
                      {kScrollId, kAnchorHeighten}},
                     true);

    // The handlers below keep copies of this lambda, so it may be a local of the constructor; it
    // captures only this, which outlives them.
    const auto setMode = [this](ListingMode mode) {
        mode_ = mode;
        refreshListing();
    };
    Bind(
        wxEVT_RADIOBUTTON, [setMode](wxCommandEvent&) { setMode(ListingMode::Automatic); },
        kAutomaticId);
    Bind(
        wxEVT_RADIOBUTTON, [setMode](wxCommandEvent&) { setMode(ListingMode::Arm); }, kArmId);
    Bind(
        wxEVT_RADIOBUTTON, [setMode](wxCommandEvent&) { setMode(ListingMode::Thumb); }, kThumbId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refreshListing(); }, kRefreshId);
    Bind(wxEVT_BUTTON, &Disassemble::onGo, this, kGoId);
    Bind(wxEVT_TEXT_ENTER, &Disassemble::onGo, this, kAddressId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            top_ = gbaTopAroundPc();
            refreshListing();
        },
        kGotoPcId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The step gets the first address, line count and mode of the listing on view, and
            // returns the address to start from next.
            top_ = gbaStepNext(top_, lines_, mode_);
            refreshListing();
        },
        kNextId);
    scroll_->Bind(wxEVT_SCROLL_LINEUP, &Disassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_LINEDOWN, &Disassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEUP, &Disassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEDOWN, &Disassemble::onScroll, this);
    // Also handled so that a dragged thumb returns to the middle when it is let go.
    scroll_->Bind(wxEVT_SCROLL_THUMBRELEASE, &Disassemble::onScroll, this);
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Lets the list box do its own handling of the new size as well.
        e.Skip();
        // The refill waits until the size event is finished, so the lines are counted from the
        // settled size and the list is not rebuilt inside its own resize. wx drops the queued call
        // if the window is destroyed first.
        CallAfter([this] { refreshListing(); });
    });
    // top_ is still 0, so the first listing is asked for from address 0, not from the program
    // counter.
    refreshListing();
}

int Disassemble::linesThatFit() const {
    return listingLinesThatFit(list_->GetClientSize().y, listItemHeight(list_));
}

// Redraws the listing, registers, flags and mode together, so they show the same moment. The line
// count is taken first because the listing needs it and later scrolls and steps reuse it.
void Disassemble::refreshListing() {
    lines_ = linesThatFit();
    showListing(list_, gbaListing(top_, lines_, mode_));
    const GbaRegisterView view = gbaRegisterView();
    for (int r = 0; r < 17; r++)
        registers_[r]->SetLabel(view.registers[r]);
    // The order must match the flag names in the constructor: index 0 is N and index 6 is T.
    const bool bits[7] = {view.n, view.z, view.c, view.v, view.f, view.i, view.t};
    for (int f = 0; f < 7; f++)
        flags_[f]->SetValue(bits[f]);
    mode_text_->SetLabel(view.mode);
}

// Makes the listing follow the program counter, so an address reached by Go or scrolling is given
// up here.
void Disassemble::refreshAfterFrame() {
    top_ = gbaTopAroundPc();
    refreshListing();
}

void Disassemble::onScroll(wxScrollEvent& event) {
    top_ = gbaScrolledTop(top_, scrollCode(event), lines_, mode_);
    centreScrollBar(scroll_);
    refreshListing();
}

void Disassemble::onGo(wxCommandEvent&) {
    // Starts as the current top, and top_ changes only if the text parses; otherwise the listing
    // is just redrawn where it was.
    u32 address = top_;
    if (parseHexField(address_->GetValue().utf8_string(), address)) top_ = address;
    refreshListing();
}

GBDisassemble::GBDisassemble(wxWindow* parent)
    : ToolWindow(parent, "GB Disassemble", kGbDisassemblePlacement) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    address_ = new wxTextCtrl(this, kAddressId, "", wxDefaultPosition, wxSize(80, -1));
    // Four hex digits reach FFFF, the whole 16-bit address space.
    address_->SetMaxLength(4);
    top->Add(address_, 0, wxALL, 4);
    auto* go = new wxButton(this, kGoId, "Go");
    go->SetDefault();
    top->Add(go, 0, wxALL, 4);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    list_ = new wxListBox(this, kListId, wxDefaultPosition, wxSize(360, 300));
    list_->SetFont(fixedFont());
    middle->Add(list_, 0, wxALL, 4);
    scroll_ = new wxScrollBar(this, kScrollId, wxDefaultPosition, wxSize(-1, 300), wxSB_VERTICAL);
    centreScrollBar(scroll_);
    middle->Add(scroll_, 0, wxTOP | wxBOTTOM, 4);
    auto* regs = new wxFlexGridSizer(2, 2, 8);
    static constexpr const char* kNames[7] = {"AF:", "BC:", "DE:", "HL:", "SP:", "PC:", "IFF:"};
    for (int r = 0; r < 7; r++) {
        regs->Add(new wxStaticText(this, wxID_ANY, kNames[r]));
        registers_[r] = fixedStatic(this, 1000 + r);
        regs->Add(registers_[r]);
    }
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(regs, 0, wxALL, 4);
    auto* flagRow = new wxBoxSizer(wxHORIZONTAL);
    static constexpr const char* kFlagNames[4] = {"Z", "N", "H", "C"};
    // N, Z and C keep the ids they have in the GBA window, so the ids do not rise in display
    // order: Z is 1211 and N is 1210.
    static constexpr int kFlagIds[4] = {1211, 1210, 1243, 1212};
    for (int f = 0; f < 4; f++) {
        flags_[f] = flagBox(this, kFlagIds[f], kFlagNames[f]);
        flagRow->Add(flags_[f], 0, wxRIGHT, 4);
    }
    right->Add(flagRow, 0, wxALL, 4);
    middle->Add(right, 0);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(makeAutoUpdateBox(this), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    bottom->Add(new wxButton(this, kRefreshId, "Refresh"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kNextId, "Next"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kGotoPcId, "Goto PC"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, kCloseId, "Close"), 0, wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top);
    column->Add(middle);
    column->Add(bottom);
    SetSizer(column);
    initResizeLayout({{kListId, kAnchorHeighten},
                      {kRefreshId, kAnchorMoveY},
                      {kCloseId, kAnchorMoveY},
                      {kNextId, kAnchorMoveY},
                      {kAutoUpdateId, kAnchorMoveY},
                      {kGotoPcId, kAnchorMoveY},
                      {kScrollId, kAnchorHeighten}},
                     true);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refreshGbListing(); }, kRefreshId);
    Bind(wxEVT_BUTTON, &GBDisassemble::onGo, this, kGoId);
    Bind(wxEVT_TEXT_ENTER, &GBDisassemble::onGo, this, kAddressId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            top_ = gbRegisterPc();
            refreshGbListing();
        },
        kGotoPcId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Takes the range on view, from top_ to lastByte_, in place of the line count the GBA
            // step takes.
            top_ = gbStepNext(top_, lastByte_);
            refreshGbListing();
        },
        kNextId);
    scroll_->Bind(wxEVT_SCROLL_LINEUP, &GBDisassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_LINEDOWN, &GBDisassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEUP, &GBDisassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEDOWN, &GBDisassemble::onScroll, this);
    scroll_->Bind(wxEVT_SCROLL_THUMBRELEASE, &GBDisassemble::onScroll, this);
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] { refreshGbListing(); });
    });
    refreshGbListing();
}

int GBDisassemble::linesThatFit() const {
    return listingLinesThatFit(list_->GetClientSize().y, listItemHeight(list_));
}

// Works like the GBA refresh, but also records where the listing ends, for gbStepNext and
// gbScrolledTop.
void GBDisassemble::refreshGbListing() {
    lines_ = linesThatFit();
    const Listing listing = gbListing(top_, lines_);
    // end is one past the last byte shown: an end of 0x0150 gives 0x014F. The cast keeps the
    // result in 16 bits, so an end of 0x10000 gives 0xFFFF. An empty listing leaves the former
    // value.
    if (!listing.lines.empty()) lastByte_ = u16(listing.end - 1);
    showListing(list_, listing);
    const GbRegisterView view = gbRegisterView();
    // The six register pairs come from an array; the seventh field, labelled IFF, is filled from
    // state.
    for (int r = 0; r < 6; r++)
        registers_[r]->SetLabel(view.pairs[r]);
    registers_[6]->SetLabel(view.state);
    const bool bits[4] = {view.z, view.n, view.h, view.c};
    for (int f = 0; f < 4; f++)
        flags_[f]->SetValue(bits[f]);
}

void GBDisassemble::refreshAfterFrame() {
    // The program counter itself becomes the top here, while the GBA window asks gbaTopAroundPc
    // for a start near it.
    top_ = gbRegisterPc();
    refreshGbListing();
}

void GBDisassemble::onScroll(wxScrollEvent& event) {
    top_ = gbScrolledTop(top_, scrollCode(event), lines_, lastByte_);
    centreScrollBar(scroll_);
    refreshGbListing();
}

void GBDisassemble::onGo(wxCommandEvent&) {
    u32 address = top_;
    if (parseHexField(address_->GetValue().utf8_string(), address)) top_ = u16(address);
    refreshGbListing();
}

// The pointer is not kept: the window belongs to its parent, so the caller has nothing to delete.
void openGbaDisassembly(wxWindow* parent) {
    (new Disassemble(parent))->Show();
}

void openGbDisassembly(wxWindow* parent) {
    (new GBDisassemble(parent))->Show();
}
