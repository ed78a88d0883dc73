#pragma once
// The memory viewer control: emulated memory as a grid of 16 bytes a line (app/memory_grid.h
// holds its rules), with its own vertical scroll bar, an edit caret and typing that writes
// memory. It knows neither machine: it reads and writes through the functions it is given.

#include <functional>

#include <wx/window.h>

#include "app/memory_grid.h"

class MemoryViewer : public wxWindow {
public:
    // onCaretMoved is told the caret's address after every move, click and top change.
    MemoryViewer(wxWindow* parent, wxWindowID id, MemoryGrid::FetchFn fetch,
                 MemoryGrid::StoreFn store, std::function<bool()> gameRunning,
                 std::function<void(u32)> onCaretMoved);

    MemoryGrid& grid() { return grid_; }
    void setTopAddress(u32 address);
    void setDataSize(int size);
    void setDecimalDisplay(bool on);
    void setShortAddresses(bool on);

private:
    void onPaint(wxPaintEvent& event);
    void onScroll(wxScrollWinEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    void measure();
    void updateScrollBar();
    void caretMoved();

    MemoryGrid grid_;
    std::function<bool()> gameRunning_;
    std::function<void(u32)> caretMoved_;
    int charWidth_ = 8;
    int lineHeight_ = 16;
};
