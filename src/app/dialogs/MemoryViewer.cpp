/*
 * Paints a MemoryGrid as text and turns scrolling, clicks and keys into calls on it. grid_ keeps
 * the position, the caret and the editing rules, while this class converts between pixels and
 * character cells. Most input takes one route: change the grid, set the scroll bar from it, then
 * call caretMoved, which reports the caret's address and asks for a repaint. measure supplies the
 * cell size that painting and clicking rely on, so it runs in the constructor and again on each
 * resize.
 */
#include "app/dialogs/MemoryViewer.h"

#include <wx/dcbuffer.h>
#include <wx/utils.h>

#include "app/dialogs/ToolWindow.h"

namespace {

// Blank pixels left of and above the text. onPaint adds them and onLeftDown subtracts them, so
// both must use the same value.
constexpr int kMargin = 3;

} // namespace

MemoryViewer::MemoryViewer(wxWindow* parent, wxWindowID id, MemoryGrid::FetchFn fetch,
                           MemoryGrid::StoreFn store, std::function<bool()> gameRunning,
                           std::function<void(u32)> onCaretMoved)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(560, 300),
               wxVSCROLL | wxWANTS_CHARS | wxBORDER_THEME),
      grid_(std::move(fetch), std::move(store)), gameRunning_(std::move(gameRunning)),
      caretMoved_(std::move(onCaretMoved)) {
    // wxAutoBufferedPaintDC requires this style; onPaint clears the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Set before measure, which takes the cell size from this font.
    SetFont(ToolWindow::fixedFont());
    measure();
    Bind(wxEVT_PAINT, &MemoryViewer::onPaint, this);
    Bind(wxEVT_SCROLLWIN_TOP, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &MemoryViewer::onScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &MemoryViewer::onScroll, this);
    Bind(wxEVT_LEFT_DOWN, &MemoryViewer::onLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &MemoryViewer::onKeyDown, this);
    Bind(wxEVT_CHAR, &MemoryViewer::onChar, this);
    // The caret is drawn only with the focus, so gaining or losing it needs a repaint. Gaining it
    // also reports the address again.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        caretMoved();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        Refresh(false);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        measure();
        Refresh(false);
    });
}

void MemoryViewer::measure() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxSize zero = dc.GetTextExtent("0");
    // The fallbacks keep both sizes above zero, as they are used as divisors.
    charWidth_ = zero.x > 0 ? zero.x : 8;
    lineHeight_ = zero.y > 0 ? zero.y : 16;
    // Only whole lines count: a client height of 300 with 16-pixel lines gives (300 - 6) / 16 =
    // 18, and the 6 pixels left over stay blank.
    grid_.setVisibleLines((GetClientSize().y - 2 * kMargin) / lineHeight_);
    updateScrollBar();
}

void MemoryViewer::updateScrollBar() {
    // The highest position a scroll bar reaches is its range less the thumb. With a thumb of 1, a
    // scrollRange of 100 needs a range of 101 to make position 100 reachable.
    SetScrollbar(wxVERTICAL, grid_.scrollPosition(), 1, grid_.scrollRange() + 1);
}

void MemoryViewer::setTopAddress(u32 address) {
    grid_.setTopAddress(address);
    updateScrollBar();
    caretMoved();
}

void MemoryViewer::setDataSize(int size) {
    grid_.setDataSize(size);
    caretMoved();
}

void MemoryViewer::setDecimalDisplay(bool on) {
    grid_.setDecimalDisplay(on);
    Refresh(false);
}

void MemoryViewer::setShortAddresses(bool on) {
    grid_.setShortAddresses(on);
    updateScrollBar();
    Refresh(false);
}

void MemoryViewer::caretMoved() {
    // Calling an empty std::function throws, so a viewer built without a listener skips the
    // report.
    if (caretMoved_) caretMoved_(grid_.editAddress());
    Refresh(false);
}

void MemoryViewer::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    const int lines = grid_.visibleLines();
    const MemoryGrid::CaretCell caret = HasFocus() ? grid_.caretCell() : MemoryGrid::CaretCell{};
    // Drawn before the text so that the character under the caret stays visible.
    if (caret.visible) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(160, 200, 255)));
        dc.DrawRectangle(kMargin + caret.column * charWidth_, kMargin + caret.row * lineHeight_,
                         charWidth_, lineHeight_);
    }
    const int cell = grid_.cellWidth();
    for (int i = 0; i < lines; i++) {
        const int y = kMargin + i * lineHeight_;
        dc.DrawText(wxString::FromUTF8(grid_.addressText(i)), kMargin, y);
        // Room for a line of 16 single bytes, the most units a line can have; wider units fill
        // fewer places.
        u32 units[16];
        int count = 0;
        grid_.lineUnits(i, units, count);
        for (int u = 0; u < count; u++) {
            const MemoryGrid::UnitText t = grid_.unitText(units[u]);
            if (t.text.empty()) continue;
            // With cells 5 wide, the third unit (u = 2) and a shift of 1 start 2 * 5 + 1 = 11
            // characters right of kUnitColumn.
            const int column = MemoryGrid::kUnitColumn + u * cell + t.shift;
            dc.DrawText(wxString::FromUTF8(t.text), kMargin + column * charWidth_, y);
        }
        dc.DrawText(wxString::FromUTF8(grid_.asciiText(i)),
                    kMargin + grid_.asciiColumn() * charWidth_, y);
    }
    dc.SetPen(*wxBLACK_PEN);
    const int bottom = kMargin + lines * lineHeight_;
    // The rules run through the middle of a blank column, hence the half character. With 8-pixel
    // characters x1 is 3 + 72 + 4 = 79.
    const int x1 = kMargin + 9 * charWidth_ + charWidth_ / 2;
    const int x2 = kMargin + (grid_.asciiColumn() - 1) * charWidth_ + charWidth_ / 2;
    dc.DrawLine(x1, kMargin, x1, bottom);
    dc.DrawLine(x2, kMargin, x2, bottom);
}

void MemoryViewer::onScroll(wxScrollWinEvent& event) {
    const wxEventType t = event.GetEventType();
    MemoryGrid::Scroll code = MemoryGrid::Scroll::Other;
    if (t == wxEVT_SCROLLWIN_TOP) code = MemoryGrid::Scroll::Top;
    if (t == wxEVT_SCROLLWIN_BOTTOM) code = MemoryGrid::Scroll::Bottom;
    if (t == wxEVT_SCROLLWIN_LINEUP) code = MemoryGrid::Scroll::LineUp;
    if (t == wxEVT_SCROLLWIN_LINEDOWN) code = MemoryGrid::Scroll::LineDown;
    if (t == wxEVT_SCROLLWIN_PAGEUP) code = MemoryGrid::Scroll::PageUp;
    if (t == wxEVT_SCROLLWIN_PAGEDOWN) code = MemoryGrid::Scroll::PageDown;
    if (t == wxEVT_SCROLLWIN_THUMBTRACK) code = MemoryGrid::Scroll::Track;
    grid_.scroll(code, event.GetPosition());
    // The bar is set from the grid's own position after the scroll, not from the event.
    updateScrollBar();
    caretMoved();
}

void MemoryViewer::onLeftDown(wxMouseEvent& event) {
    SetFocus();
    const int column = (event.GetX() - kMargin) / charWidth_;
    const int row = (event.GetY() - kMargin) / lineHeight_;
    // The margin needs its own test because division rounds toward zero: a click at x = 1 gives (1
    // - 3) / 8 = 0 and would pass for column 0.
    if (event.GetX() >= kMargin && event.GetY() >= kMargin && grid_.click(column, row))
        caretMoved();
}

void MemoryViewer::onKeyDown(wxKeyEvent& event) {
    bool ok = true;
    switch (event.GetKeyCode()) {
    // wxWANTS_CHARS sends Tab here instead of moving the focus, so that move is made by hand.
    case WXK_TAB:
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                   : wxNavigationKeyEvent::IsForward);
        return;
    case WXK_UP: ok = grid_.pressKey(MemoryGrid::Key::Up, event.ShiftDown()); break;
    case WXK_DOWN: ok = grid_.pressKey(MemoryGrid::Key::Down, event.ShiftDown()); break;
    case WXK_LEFT: ok = grid_.pressKey(MemoryGrid::Key::Left, event.ShiftDown()); break;
    case WXK_RIGHT: ok = grid_.pressKey(MemoryGrid::Key::Right, event.ShiftDown()); break;
    // Skipping lets the toolkit go on to produce the character event that onChar handles.
    default: event.Skip(); return;
    }
    if (!ok) wxBell();
    updateScrollBar();
    caretMoved();
}

void MemoryViewer::onChar(wxKeyEvent& event) {
    const int key = event.GetUnicodeKey();
    // Keys without a character and control codes below the space are left to others.
    if (key == WXK_NONE || key < 0x20) {
        event.Skip();
        return;
    }
    // The grid is told whether the game is running and may refuse the character, which sounds the
    // bell. With no gameRunning_ function the game counts as stopped.
    if (!grid_.typeChar(unsigned(key), gameRunning_ && gameRunning_())) wxBell();
    updateScrollBar();
    caretMoved();
}
