#pragma once
// The memory viewer's grid without a window: 16 bytes a line shown as 8-, 16- or 32-bit
// units (hexadecimal or signed decimal) and as characters, the top line, the edit caret on
// a unit's digit or on a character, the keys that move it and the typing that writes
// memory. Positions are in character cells: column 0 is the first character of the
// address, row 0 the top line; the window turns them into pixels.

#include <functional>
#include <string>

#include "gba/types.h"

class MemoryGrid {
public:
    // Fills count bytes from the address on (wrapping at the end of the address space).
    using FetchFn = std::function<void(u32 address, int count, u8* out)>;
    // The unit of the given bits at the address becomes (unit AND keepMask) OR value.
    using StoreFn = std::function<void(u32 address, int bits, u32 keepMask, u32 value)>;

    MemoryGrid(FetchFn fetch, StoreFn store);

    // Columns of the line, in characters from the left edge of the text.
    static constexpr int kUnitColumn = 10;
    int asciiColumn() const;
    // Width of one unit's cell and the whole unit area, in characters.
    int cellWidth() const;
    int unitAreaWidth() const;

    // Keeps the last line inside the address space (and the top 16-bit in the short mode).
    void setTopAddress(u32 address);
    u32 topAddress() const { return top_; }
    // 0 bytes, 1 halfwords, 2 words; anything else counts as 0. The caret moves to the
    // start of its unit.
    void setDataSize(int size);
    int dataSize() const { return dataSize_; }
    int lastNibble() const { return lastNibble_; }
    void setDecimalDisplay(bool on) { decimal_ = on; }
    bool decimalDisplay() const { return decimal_; }
    void setShortAddresses(bool on);
    bool shortAddresses() const { return short_; }
    // Lines that fit; at least 1 whatever the window's size.
    void setVisibleLines(int lines);
    int visibleLines() const { return lines_; }

    u32 editAddress() const { return editAddress_; }
    int editNibble() const { return editNibble_; }
    bool editingAscii() const { return editingAscii_; }
    void setCaret(u32 address, int nibble, bool ascii);

    // The texts of visible line i.
    std::string addressText(int line) const;
    // A unit's text and its start column within its cell (-1: one character to the left);
    // empty when a decimal value does not fit its cell.
    struct UnitText {
        std::string text;
        int shift = 0;
    };
    UnitText unitText(u32 value) const;
    std::string asciiText(int line) const;
    // The units of line i, little-endian, as their values.
    void lineUnits(int line, u32* units, int& count) const;

    // The caret's cell, or visible false when its address is off the screen.
    struct CaretCell {
        bool visible = false;
        int column = 0;
        int row = 0;
    };
    CaretCell caretCell() const;

    // A click at the character cell (column, row): false when ignored.
    bool click(int column, int row);

    enum class Key { Up, Down, Left, Right };
    // False when the move is refused (the caller beeps); the caret then stays.
    bool pressKey(Key key, bool shift);
    // A typed character; false when refused (above 255, or no game runs) so the caller beeps.
    // Hex digits edit the unit's digit under the caret, also while decimal display is on.
    bool typeChar(unsigned c, bool gameRunning);

    // Scroll bar: range, page and position; the scroll codes move the top.
    enum class Scroll { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom, Other };
    int scrollRange() const;
    int scrollPage() const;
    int scrollPosition() const;
    void scroll(Scroll code, int trackPosition = 0);

private:
    u64 spaceSize() const { return short_ ? 0x10000ull : 0x100000000ull; }
    u32 wrap(u64 address) const { return u32(address & (spaceSize() - 1)); }
    int unitBytes() const { return 1 << dataSize_; }
    bool onScreen(u32 address) const;
    void scrollTo(u32 address) { setTopAddress(address); }
    bool moveAscii(int delta);
    bool moveDigit(int delta);
    bool moveUnit(int delta);

    FetchFn fetch_;
    StoreFn store_;
    u32 top_ = 0;
    bool short_ = false;
    int dataSize_ = 0;
    int lastNibble_ = 1;
    bool decimal_ = false;
    u32 editAddress_ = 0;
    int editNibble_ = 0;
    bool editingAscii_ = false;
    int lines_ = 1;
};
