/*
 * Wires a MemoryViewer to the chosen machine's memory through callbacks that fetch bytes, store
 * edited bits, tell whether the machine runs and report the caret. The data size, decimal and
 * alignment choices are kept in prefs_ and written to the stored preferences at once, so a later
 * window can start from them. Load and Save both take a path from pickDumpFile and a range from
 * MemoryViewerAddressSize, though in opposite order, and hand them to the dump functions.
 * Cancelling either step returns before a dump is read or written.
 */
#include "app/dialogs/MemoryViewerDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/DebugWindows.h"
#include "app/dialogs/FileDlg.h"
#include "app/dialogs/MemoryViewer.h"
#include "app/language.h"

namespace {

enum ControlId {
    kAddressId = 1042,
    kControlId = 1133,
    kRegionsId = 1134,
    kGoId = 1135,
    // The three size ids must stay consecutive and in this order: the constructor creates and
    // binds the radios as kSize8Id + i, so i = 2 gives 1138, which is kSize32Id.
    kSize8Id = 1136,
    kSize16Id = 1137,
    kSize32Id = 1138,
    kLoadId = 1238,
    kSaveId = 1123,
    kDecimalId = 1281,
    kAlignId = 1282,
    kCurrentLabelId = 1234,
    kCurrentId = 1233,
    kSizeBoxId = 1239,
};

// Gives an empty string when the dialog ends with anything but 1; both callers take that as a
// cancel and stop.
std::string pickDumpFile(wxWindow* parent, bool save) {
    const std::string filter = loadResourceString(132);
    const std::string title = loadResourceString(133);
    FileDlg dialog(parent, "", filter.c_str(), 1, "DMP", {".dmp"}, "", title.c_str(), save);
    if (dialog.runFileDialog() != 1) return {};
    return dialog.getPathName();
}

} // namespace

MemoryViewerDlg::MemoryViewerDlg(wxWindow* parent, ViewerMachine machine)
    : ToolWindow(parent, "Memory viewer",
                 machine == ViewerMachine::Gba ? kMemoryViewerPlacement : kGbMemoryViewerPlacement),
      machine_(machine), prefs_(readMemoryViewerPreferences(machine)) {
    // The region handler below keeps this pointer after the constructor has returned, so the
    // tables must live as long as the window. One count serves both machines, so each table needs
    // kMemoryRegionCount entries.
    const MemoryRegion* regions =
        machine == ViewerMachine::Gba ? kGbaMemoryRegions : kGbMemoryRegions;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    regions_ = new wxChoice(this, kRegionsId);
    for (int i = 0; i < kMemoryRegionCount; i++)
        regions_->Append(regions[i].text);
    regions_->SetSelection(0);
    top->Add(regions_, 0, wxALL, 4);
    static constexpr const char* kSizeNames[3] = {"8-bit", "16-bit", "32-bit"};
    for (int i = 0; i < 3; i++) {
        sizes_[i] = new wxRadioButton(this, kSize8Id + i, kSizeNames[i], wxDefaultPosition,
                                      wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        top->Add(sizes_[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }
    address_ = new wxTextCtrl(this, kAddressId, "", wxDefaultPosition, wxSize(100, -1));
    // Eight hexadecimal digits reach every 32-bit address, up to FFFFFFFF.
    address_->SetMaxLength(8);
    top->Add(address_, 0, wxALL, 4);
    auto* go = new wxButton(this, kGoId, "&Go");
    // As the default button, Go also answers Enter typed in the address box.
    go->SetDefault();
    top->Add(go, 0, wxALL, 4);

    // The memory callbacks carry their own copy of the machine and do not reach back into this
    // window. The caret callback does: it writes to current_, which is created further down, so
    // nothing may report a caret before that box exists.
    const ViewerMachine m = machine;
    viewer_ = new MemoryViewer(
        this, kControlId, [m](u32 a, int n, u8* out) { viewerFetchBytes(m, a, n, out); },
        [m](u32 a, int bits, u32 keep, u32 value) { viewerStoreMasked(m, a, bits, keep, value); },
        [m] { return viewerMachineRunning(m); }, [this](u32 a) { showCaretAddress(a); });
    viewer_->setShortAddresses(machine == ViewerMachine::Gb);

    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(makeAutoUpdateBox(this), 0, wxALL, 4);
    decimal_ = new wxCheckBox(this, kDecimalId, "Decimal Display");
    checks->Add(decimal_, 0, wxALL, 4);
    align_ = new wxCheckBox(this, kAlignId, "Align to 16-byte");
    checks->Add(align_, 0, wxALL, 4);
    checks->AddStretchSpacer();
    checks->Add(new wxStaticText(this, kCurrentLabelId, "Current address:"), 0,
                wxALL | wxALIGN_CENTER_VERTICAL, 4);
    current_ = new wxTextCtrl(this, kCurrentId, "", wxDefaultPosition, wxSize(110, -1));
    current_->SetFont(fixedFont());
    current_->Disable();
    checks->Add(current_, 0, wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kRefreshId, "&Refresh"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kLoadId, "&Load..."), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kSaveId, "&Save..."), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kCloseId, "&Close"), 0, wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top);
    column->Add(viewer_, 0, wxALL, 4);
    column->Add(checks, 0, wxEXPAND);
    column->Add(buttons);
    SetSizer(column);
    // Only the viewer grows with the window. The controls below it move down, the address read-out
    // also moves sideways, and the top row has no entry.
    initResizeLayout({{kControlId, kAnchorWiden | kAnchorHeighten},
                      {kRefreshId, kAnchorMoveY},
                      {kCloseId, kAnchorMoveY},
                      {kLoadId, kAnchorMoveY},
                      {kSaveId, kAnchorMoveY},
                      {kAutoUpdateId, kAnchorMoveY},
                      {kDecimalId, kAnchorMoveY},
                      {kAlignId, kAnchorMoveY},
                      {kCurrentLabelId, kAnchorMoveX | kAnchorMoveY},
                      {kCurrentId, kAnchorMoveX | kAnchorMoveY}},
                     true);

    // Each stored choice is put into the control and, where it matters, into the viewer as well,
    // because setting a wx checkbox or radio button from code sends no event. dataSize indexes the
    // three radios, so it must be 0 to 2. The view starts at region 0, matching the selection made
    // above.
    setAutomaticUpdate(prefs_.autoUpdate);
    decimal_->SetValue(prefs_.decimal);
    viewer_->setDecimalDisplay(prefs_.decimal);
    align_->SetValue(prefs_.align);
    sizes_[prefs_.dataSize]->SetValue(true);
    viewer_->setDataSize(prefs_.dataSize);
    viewer_->setTopAddress(regions[0].address);

    Bind(
        wxEVT_CHOICE,
        [this, regions](wxCommandEvent&) {
            // GetSelection returns -1 when nothing is selected, so the index is checked before it
            // reaches the table.
            const int i = regions_->GetSelection();
            if (i >= 0 && i < kMemoryRegionCount) viewer_->setTopAddress(regions[i].address);
        },
        kRegionsId);
    Bind(wxEVT_BUTTON, &MemoryViewerDlg::onGo, this, kGoId);
    for (int i = 0; i < 3; i++)
        Bind(
            wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { setDataSize(i); }, kSize8Id + i);
    // The stored flag follows every click on its box.
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            writeMemoryViewerPreference(kMemViewerAutoUpdateKey, automaticUpdate() ? 1 : 0);
        },
        kAutoUpdateId);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // The flag is flipped, not read from the box. The two agree because the box was set
            // from this flag above and each click changes both once.
            prefs_.decimal = !prefs_.decimal;
            viewer_->setDecimalDisplay(prefs_.decimal);
            writeMemoryViewerPreference(kMemViewerDecimalKey, prefs_.decimal);
        },
        kDecimalId);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // The view does not move here; the flag takes effect at the next Go.
            prefs_.align = !prefs_.align;
            writeMemoryViewerPreference(kMemViewerAlignKey, prefs_.align);
        },
        kAlignId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { viewer_->Refresh(false); }, kRefreshId);
    Bind(wxEVT_BUTTON, &MemoryViewerDlg::onLoad, this, kLoadId);
    Bind(wxEVT_BUTTON, &MemoryViewerDlg::onSave, this, kSaveId);
}

// Passing false repaints without erasing the background first, which keeps a view redrawn this
// often from flickering.
void MemoryViewerDlg::refreshAfterFrame() {
    viewer_->Refresh(false);
}

// Pads to eight digits for both machines, so C000 appears as 0x0000C000.
void MemoryViewerDlg::showCaretAddress(u32 address) {
    current_->SetValue(wxString::Format("0x%08X", address));
}

// size is the radio's index, 0 to 2, not a number of bits. prefs_ has to follow the viewer because
// onGo computes its address from prefs_.dataSize.
void MemoryViewerDlg::setDataSize(int size) {
    prefs_.dataSize = size;
    viewer_->setDataSize(size);
    writeMemoryViewerPreference(kMemViewerDataSizeKey, size);
}

// Text that does not parse as hexadecimal leaves the view where it is, without a message.
void MemoryViewerDlg::onGo(wxCommandEvent&) {
    u32 typed = 0;
    if (!parseHexField(address_->GetValue().utf8_string(), typed)) return;
    viewer_->setTopAddress(memoryGoAddress(typed, prefs_.dataSize, prefs_.align));
}

// The file is chosen and measured first because its length fills the size box of the next dialog.
// A negative length is reported as a failure to open.
void MemoryViewerDlg::onLoad(wxCommandEvent&) {
    const std::string path = pickDumpFile(this, false);
    if (path.empty()) return;
    const long long size = dumpFileSize(path);
    if (size < 0) {
        reportDumpError({DumpError::Open, 0}, path);
        return;
    }
    MemoryViewerAddressSize dialog(this, viewer_->grid().editAddress(), size);
    if (!dialog.run()) return;
    const DumpResult result = loadMemoryDump(machine_, path, dialog.address(), dialog.size());
    // Called for every result, success included, and the view is redrawn in either case to show
    // what memory holds now.
    reportDumpError(result, path);
    viewer_->Refresh(false);
}

// The range is asked for before the file. The -1 says that no size is known yet, which leaves the
// size box empty and editable.
void MemoryViewerDlg::onSave(wxCommandEvent&) {
    MemoryViewerAddressSize dialog(this, viewer_->grid().editAddress(), -1);
    if (!dialog.run()) return;
    const std::string path = pickDumpFile(this, true);
    if (path.empty()) return;
    reportDumpError(saveMemoryDump(machine_, path, dialog.address(), dialog.size()), path);
}

// A size of zero or more is shown and locked, a negative one leaves the box to the user. A file of
// 16384 bytes appears as 00004000.
MemoryViewerAddressSize::MemoryViewerAddressSize(wxWindow* parent, u32 address, long long size)
    : wxDialog(parent, wxID_ANY, "Enter address and size") {
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Address:"), 0, wxALIGN_CENTER_VERTICAL);
    addressBox_ = new wxTextCtrl(this, kAddressId, wxString::Format("%08X", address));
    addressBox_->SetMaxLength(9);
    grid->Add(addressBox_);
    grid->Add(new wxStaticText(this, wxID_ANY, "Size:"), 0, wxALIGN_CENTER_VERTICAL);
    sizeBox_ = new wxTextCtrl(this, kSizeBoxId, "");
    sizeBox_->SetMaxLength(9);
    if (size >= 0) {
        sizeBox_->SetValue(wxString::Format("%08X", unsigned(size)));
        // A disabled box still returns its text, so onOk reads a given size the same way as a
        // typed one.
        sizeBox_->Disable();
    }
    grid->Add(sizeBox_);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, &MemoryViewerAddressSize::onOk, this, wxID_OK);
    if (size < 0) sizeBox_->SetFocus();
    CentreOnParent();
}

// address() and size() hold the entered range only after this returned true; until then both are
// 0.
bool MemoryViewerAddressSize::run() {
    return ShowModal() == wxID_OK;
}

// The event is not skipped, so wxDialog's own OK handling does not close the dialog and a bad
// field keeps it open with the focus there. Both fields are parsed into locals first, so address_
// and size_ change together or not at all.
void MemoryViewerAddressSize::onOk(wxCommandEvent&) {
    u32 address = 0, size = 0;
    if (!parseHexField(addressBox_->GetValue().utf8_string(), address)) {
        addressBox_->SetFocus();
        return;
    }
    if (!parseHexField(sizeBox_->GetValue().utf8_string(), size)) {
        sizeBox_->SetFocus();
        return;
    }
    address_ = address;
    size_ = size;
    EndModal(wxID_OK);
}

// The window is not modal and Show returns at once, so it has to live on the heap; a local object
// would be destroyed right here.
void openGbaMemoryViewer(wxWindow* parent) {
    (new MemoryViewerDlg(parent, ViewerMachine::Gba))->Show();
}

void openGbMemoryViewer(wxWindow* parent) {
    (new MemoryViewerDlg(parent, ViewerMachine::Gb))->Show();
}
