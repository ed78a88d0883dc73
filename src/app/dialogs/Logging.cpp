/*
 * Shows the log in a tool window and keeps it up to date while the window is open. The constructor
 * fills the text box from the log kept so far and then installs forwardPiece as the log's
 * listener. From there a new piece travels through forwardPiece and appendPiece into text_, the
 * copy that Save writes, and into the text box. loggingWindow is set by the constructor and
 * cleared by the destructor, and showLoggingWindow uses it to keep to one window.
 */
#include "app/dialogs/Logging.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/dialogs/DebugWindows.h"
#include "app/dialogs/FileDlg.h"
#include "app/dialogs/ViewerControls.h"
#include "app/screen_messages.h"
#include "debug/log_categories.h"
#include "services/shell_services.h"

namespace {

constexpr int kEditId = 1219;
constexpr int kSaveId = 1123;
constexpr int kClearId = 1220;
// The OK button's own id is beyond the toolkit's range of window ids.
constexpr int kOkId = wxID_OK;

// bit is the category's flag in verboseLogMask, and id is the window id of its check box.
struct CategoryBox {
    int id;
    const char* text;
    s32 bit;
};
// Each entry has a single bit of its own, so switching one category leaves the others alone. The
// bit is 1 shifted by the id's distance from 1223: 1226 is 3 further on, which gives 0x8.
constexpr CategoryBox kCategories[10] = {
    {1223, "SWI", 0x1},
    {1224, "Unaligned memory", 0x2},
    {1225, "Illegal write", 0x4},
    {1226, "Illegal read", 0x8},
    {1227, "DMA 0", 0x10},
    {1228, "DMA 1", 0x20},
    {1229, "DMA 2", 0x40},
    {1230, "DMA 3", 0x80},
    {1231, "Undefined instruction", 0x100},
    {1232, "AGBPrint", 0x200},
};

// Not an owning pointer; null while no window exists.
Logging* loggingWindow = nullptr;

void forwardPiece(const std::string& piece) {
    if (loggingWindow) loggingWindow->appendPiece(piece);
}

} // namespace

Logging::Logging(wxWindow* parent) : ToolWindow(parent, "Logging", kLogWindowPlacement) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The group lives in a panel of its own: the resizable layout drops the window's sizers,
    // which would take a group box sizer's box with them.
    const GroupPanel verbose = makeGroup(this, "Verbose", wxVERTICAL);
    auto* boxes = new wxGridSizer(2, 2, 8);
    for (const CategoryBox& c : kCategories) {
        auto* box = new wxCheckBox(verbose.box->GetStaticBox(), c.id, c.text);
        box->SetValue((verboseLogMask & c.bit) != 0);
        const s32 bit = c.bit;
        // Flips the bit instead of reading the box, so box and mask must start out equal, as
        // SetValue above makes them. With a mask of 0x5, a click on "Illegal write" (0x4) gives
        // 0x1 and a second click gives 0x5 again.
        box->Bind(wxEVT_CHECKBOX, [bit](wxCommandEvent&) { verboseLogMask ^= bit; });
        boxes->Add(box);
    }
    verbose.box->Add(boxes, 0, wxALL, 4);
    column->Add(closeGroup(verbose), 0, wxALL, 4);
    edit_ = new wxTextCtrl(this, kEditId, "", wxDefaultPosition, wxSize(480, 240),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    column->Add(edit_, 0, wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kSaveId, "Save..."), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kClearId, "Clear"), 0, wxALL, 4);
    auto* ok = new wxButton(this, kOkId, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    column->Add(buttons);
    SetSizer(column);
    initResizeLayout({{kEditId, kAnchorWiden | kAnchorHeighten},
                      {kOkId, kAnchorMoveY},
                      {kClearId, kAnchorMoveY},
                      {kSaveId, kAnchorMoveY}},
                     true);

    // The old text goes in before the listener is set below, so later pieces land after it.
    text_.assign(logText());
    edit_->SetValue(wxString::FromUTF8(logDisplayText(text_.text())));
    edit_->SetInsertionPointEnd();

    Bind(wxEVT_BUTTON, &Logging::onSave, this, kSaveId);
    Bind(wxEVT_BUTTON, &Logging::onClear, this, kClearId);
    // OK, Esc and the close box close the window for good.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, kOkId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    SetEscapeId(wxID_CANCEL);
    loggingWindow = this;
    logTextListener = forwardPiece;
}

Logging::~Logging() {
    // Without this the log would go on calling into a destroyed window.
    if (loggingWindow == this) {
        loggingWindow = nullptr;
        logTextListener = nullptr;
    }
}

void Logging::appendPiece(const std::string& piece) {
    // What append returns is shown, not the raw piece, and it can be empty.
    const std::string shown = text_.append(piece);
    if (shown.empty()) return;
    // The user may have clicked elsewhere in the box, and WriteText inserts at the caret.
    edit_->SetInsertionPointEnd();
    edit_->WriteText(wxString::FromUTF8(shown));
}

void Logging::onSave(wxCommandEvent&) {
    FileDlg dialog(this, "", "All Files|*.*||", 1, "", {".txt"}, "", "Save output", true);
    if (dialog.runFileDialog() != 1) return;
    const std::string path = dialog.getPathName();
    // Writes text_.text(), not the box's content, which has been through logDisplayText.
    if (!saveLogText(path, text_.text())) showErrorBox(16, "Error creating file %s", path.c_str());
}

void Logging::onClear(wxCommandEvent&) {
    // The log, text_ and the box each hold the text. If the log kept it, the next window would
    // show it again; if text_ did, Save would still write it.
    clearLogText();
    text_.clear();
    edit_->Clear();
}

void showLoggingWindow(wxWindow* parent) {
    if (loggingWindow) {
        loggingWindow->Show();
        loggingWindow->Raise();
        return;
    }
    (new Logging(parent))->Show();
}

wxWindow* loggingWindowHandle() {
    return loggingWindow;
}
