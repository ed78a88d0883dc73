/*
 * Shows one sprite at a time with its decoded attributes, for the GBA and for the Game Boy. The
 * base dialog owns the number, the edit and the scroll bar; each subclass adds its own text fields
 * in its constructor and then calls finishLayout(), which builds the rest round them and does the
 * first refresh(). Typing and scrolling both end up in number_, which is kept within 0 to last_,
 * and then call refresh(). The subclass's refresh() renders that sprite into picture_ and fills
 * the fields from the same call.
 */
#include "app/dialogs/OamView.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/BitmapControl.h"
#include "app/dialogs/ZoomControl.h"

// last is the highest sprite number, not the count. fields_ must exist when this returns, because
// the subclass constructor fills it next.
SpriteViewerDlg::SpriteViewerDlg(wxWindow* parent, const char* title, int dialogId,
                                 const char* placementName, int last, const char* stretchKey)
    : VideoViewerDlg(parent, title, dialogId, placementName), last_(last), stretchKey_(stretchKey) {
    picture_.resize(8, 8);
    fields_ = new wxFlexGridSizer(2, 2, 8);
}

// Must be called at the end of the subclass constructor: it places the fields already added, and
// its closing refresh() is virtual, so from the base constructor it could not reach the subclass's
// version.
void SpriteViewerDlg::finishLayout() {
    // The sprite's picture grows with the window; the zoom keeps to its right and the
    // colour and the buttons below it, so the controls that stay put sit on the left.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Sprite:"), 0, wxLEFT | wxTOP, 4);
    auto* chooser = new wxBoxSizer(wxHORIZONTAL);
    edit_ = new wxTextCtrl(this, 1141, "0", wxDefaultPosition, wxSize(50, -1), wxTE_RIGHT);
    scroll_ = new wxScrollBar(this, 1152, wxDefaultPosition, wxSize(120, -1), wxSB_HORIZONTAL);
    // The range is one more than the highest number because the thumb itself takes one unit: with
    // last_ 127 the range is 128 and the thumb can stand at 0 to 127.
    scroll_->SetScrollbar(0, 1, last_ + 1, 1);
    chooser->Add(edit_, 0, wxALL, 2);
    chooser->Add(scroll_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    left->Add(chooser);
    left->Add(fields_, 0, wxALL, 4);
    bitmap_ = new BitmapControl(this, 1139, wxSize(128, 128));
    left->Add(makeStretch(this, bitmap_, stretchKey_), 0, wxALL, 2);
    left->Add(makeAutoUpdateBox(this, "Automatic update"), 0, wxALL, 2);
    top->Add(left);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* pictures = new wxBoxSizer(wxHORIZONTAL);
    pictures->Add(bitmap_, 0, wxALL, 4);
    // The column comes with the zoom already in it. A window may sit in only one sizer, so the
    // zoom is detached before it joins the picture's row.
    wxSizer* colour = makeColourColumn(this, 1140);
    // The zoom beside the picture, the colour below them.
    colour->Detach(zoom_);
    pictures->Add(zoom_, 0, wxALL, 4);
    right->Add(pictures);
    right->Add(colour);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kRefreshId, "&Refresh"), 0, wxALL, 2);
    buttons->Add(new wxButton(this, 1123, "&Save..."), 0, wxALL, 2);
    buttons->Add(new wxButton(this, kCloseId, "&Close"), 0, wxALL, 2);
    right->Add(buttons);
    top->Add(right);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { refresh(); }, kRefreshId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { savePicture("oam", picture_); }, 1123);
    // The zoom keeps no link to the picture; it is handed the block that the bitmap recorded at
    // the click.
    Bind(EVT_PIXEL_PICKED, [this](wxCommandEvent&) { zoom_->setBlock(bitmap_->lastBlock()); });
    finishDialog(top,
                 {{1139, kAnchorWiden | kAnchorHeighten},
                  {1140, kAnchorMoveX},
                  {kRefreshId, kAnchorMoveY},
                  {1123, kAnchorMoveY},
                  {kCloseId, kAnchorMoveY},
                  {1129, kAnchorMoveY},
                  {1043, kAnchorMoveY},
                  {1044, kAnchorMoveY},
                  {1045, kAnchorMoveY}},
                 true);

    edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { numberTyped(); });
    scroll_->Bind(wxEVT_SCROLL_LINEUP, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_LINEDOWN, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEUP, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_PAGEDOWN, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_THUMBTRACK, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_TOP, &SpriteViewerDlg::scrolled, this);
    scroll_->Bind(wxEVT_SCROLL_BOTTOM, &SpriteViewerDlg::scrolled, this);
    refresh();
}

// Accepts a whole number from 0 to last_ and puts the old one back for anything else. With last_
// 127 and sprite 12 shown, typing another 8 makes 128, which is refused, and the edit returns to
// 12.
void SpriteViewerDlg::numberTyped() {
    const wxString text = edit_->GetValue();
    if (text.empty()) return; // still typing
    long value = -1;
    if (!text.ToLong(&value) || value < 0 || value > last_) {
        const wxString current = wxString::Format("%d", number_);
        // ChangeValue sends no text event, so putting the number back does not call this handler
        // again.
        if (text != current) edit_->ChangeValue(current);
        return;
    }
    // The same number in another spelling, such as 07 for 7, needs no new drawing.
    if (int(value) == number_) return;
    number_ = int(value);
    scroll_->SetThumbPosition(number_);
    refresh();
}

// Works out the new number from number_ and the kind of event; only dragging the thumb uses the
// bar's own position. A page is 16 sprites here, although the bar was given a page of 1.
void SpriteViewerDlg::scrolled(wxScrollEvent& event) {
    int n = number_;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP)
        n -= 1;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        n += 1;
    else if (type == wxEVT_SCROLL_PAGEUP)
        n -= 16;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        n += 16;
    else if (type == wxEVT_SCROLL_THUMBTRACK)
        n = event.GetPosition();
    else if (type == wxEVT_SCROLL_TOP)
        n = 0;
    else if (type == wxEVT_SCROLL_BOTTOM)
        n = last_;
    // Steps past an end stop there: page up from 5 gives -11 and so 0, page down from 120 gives
    // 136 and so 127.
    number_ = std::clamp(n, 0, last_);
    scroll_->SetThumbPosition(number_);
    edit_->ChangeValue(wxString::Format("%d", number_));
    refresh();
}

OamView::OamView(wxWindow* parent)
    : SpriteViewerDlg(parent, "Oam Viewer", 530, kOamViewPlacement, 127, "oamViewStretch") {
    pos_ = addField(fields(), this, "Pos:");
    mode_ = addField(fields(), this, "Mode:");
    colors_ = addField(fields(), this, "Colors:");
    palette_ = addField(fields(), this, "Pal:");
    tile_ = addField(fields(), this, "Tile:");
    priority_ = addField(fields(), this, "Prio:");
    size_ = addField(fields(), this, "Size:");
    rotation_ = addField(fields(), this, "Rot.:");
    flags_ = addField(fields(), this, "Flags:");
    finishLayout();
}

// When the sprite cannot be rendered, the fields and the picture on screen stay as they were.
void OamView::refresh() {
    GbaSpriteFields f;
    if (!renderGbaSprite(number_, picture_, f)) return;
    setFieldText(pos_, f.pos);
    setFieldText(mode_, f.mode);
    setFieldText(colors_, f.colors);
    setFieldText(palette_, f.palette);
    setFieldText(tile_, f.tile);
    setFieldText(priority_, f.priority);
    setFieldText(size_, f.size);
    setFieldText(rotation_, f.rotation);
    setFieldText(flags_, f.flags);
    showPicture(bitmap_, picture_);
}

// 39 is the highest of the 40 sprite numbers, so typing 40 is refused.
GBOamView::GBOamView(wxWindow* parent)
    : SpriteViewerDlg(parent, "GB Oam Viewer", 545, kGbOamViewPlacement, 39, "GBOamViewStretch") {
    pos_ = addField(fields(), this, "Pos:");
    tile_ = addField(fields(), this, "Tile:");
    priority_ = addField(fields(), this, "Prio:");
    oap_ = addField(fields(), this, "OAP:");
    palette_ = addField(fields(), this, "Pal:");
    flags_ = addField(fields(), this, "Flags:");
    bank_ = addField(fields(), this, "Bank:");
    finishLayout();
}

void GBOamView::refresh() {
    GbSpriteFields f;
    if (!renderGbSprite(number_, picture_, f)) return;
    setFieldText(pos_, f.pos);
    setFieldText(tile_, f.tile);
    setFieldText(priority_, f.priority);
    setFieldText(oap_, f.oap);
    setFieldText(palette_, f.palette);
    setFieldText(flags_, f.flags);
    setFieldText(bank_, f.bank);
    showPicture(bitmap_, picture_);
}
