/*
 * Maps addresses to character cells for a view of 16 bytes a line, and moves a caret and a top
 * line over them. No memory is kept here: units and characters are fetched anew on each call, and
 * typing writes through store_. Changes of the top line end in setTopAddress, which clamps it, so
 * callers may pass rough values. The caret moves check the target against the address space first,
 * then set editAddress_, then scroll if onScreen says it left the view. Typed characters advance
 * the caret by the same moves as the arrow keys.
 */
#include "app/memory_grid.h"

#include <cstdio>

namespace {

constexpr int kBytesPerLine = 16;
constexpr u32 kScrollSpan = 0xA000000; // the scroll bar covers the GBA's mapped space
constexpr u32 kBottomTop = 0xFFFFFF00;

} // namespace

MemoryGrid::MemoryGrid(FetchFn fetch, StoreFn store)
    : fetch_(std::move(fetch)), store_(std::move(store)) {}

int MemoryGrid::cellWidth() const {
    static constexpr int kWidths[3] = {3, 5, 9};
    return kWidths[dataSize_];
}

// The cells of a line without the gap after the last one: 16 * 3 - 1 = 47, 8 * 5 - 1 = 39 and 4 *
// 9 - 1 = 35. These must change together with cellWidth.
int MemoryGrid::unitAreaWidth() const {
    static constexpr int kWidths[3] = {47, 39, 35};
    return kWidths[dataSize_];
}

int MemoryGrid::asciiColumn() const {
    return kUnitColumn + (kBytesPerLine / unitBytes()) * cellWidth() + 1;
}

// The sums are 64-bit because top + span can pass 2^32. With 20 lines the span is 0x140, so
// 0xFFFFFF00 is pulled back to 0xFFFFFEC0. A window taller than the whole space starts at 0. The
// address is not rounded to a multiple of 16.
void MemoryGrid::setTopAddress(u32 address) {
    const u64 span = u64(lines_) * kBytesPerLine;
    u64 top = short_ ? (address & 0xFFFF) : address;
    if (span >= spaceSize())
        top = 0;
    else if (top + span > spaceSize())
        top = spaceSize() - span;
    top_ = u32(top);
}

void MemoryGrid::setDataSize(int size) {
    if (size < 0 || size > 2) size = 0;
    dataSize_ = size;
    // The index of the last hex digit in a unit: 1, 3 or 7 for sizes 0, 1 and 2. It must be set
    // before the caret's digit is clamped to it below.
    lastNibble_ = (2 << size) - 1;
    editAddress_ &= ~u32(unitBytes() - 1);
    if (editNibble_ > lastNibble_) editNibble_ = lastNibble_;
}

void MemoryGrid::setShortAddresses(bool on) {
    short_ = on;
    editAddress_ = wrap(editAddress_);
    setTopAddress(top_);
}

void MemoryGrid::setVisibleLines(int lines) {
    lines_ = lines < 1 ? 1 : lines;
    setTopAddress(top_);
}

void MemoryGrid::setCaret(u32 address, int nibble, bool ascii) {
    editingAscii_ = ascii;
    // A character caret may stand on any byte, but a digit caret needs the start of a unit,
    // because editNibble_ counts digits from there.
    editAddress_ = wrap(ascii ? address : address & ~u32(unitBytes() - 1));
    editNibble_ = ascii ? 0 : (nibble < 0 ? 0 : nibble > lastNibble_ ? lastNibble_ : nibble);
}

std::string MemoryGrid::addressText(int line) const {
    char text[16];
    const u32 a = wrap(u64(top_) + u64(line) * kBytesPerLine);
    std::snprintf(text, sizeof text, short_ ? "%04X" : "%08X", a);
    return text;
}

// The caller's array needs room for 16 values, the count in byte size. Bytes are joined from the
// highest address down, so 78 56 34 12 becomes 0x12345678.
void MemoryGrid::lineUnits(int line, u32* units, int& count) const {
    u8 bytes[kBytesPerLine] = {};
    fetch_(wrap(u64(top_) + u64(line) * kBytesPerLine), kBytesPerLine, bytes);
    count = kBytesPerLine / unitBytes();
    for (int i = 0; i < count; i++) {
        u32 v = 0;
        for (int b = unitBytes() - 1; b >= 0; b--)
            v = v << 8 | bytes[i * unitBytes() + b];
        units[i] = v;
    }
}

MemoryGrid::UnitText MemoryGrid::unitText(u32 value) const {
    char text[16];
    UnitText out;
    if (!decimal_) {
        static constexpr const char* kHex[3] = {"%02X", "%04X", "%08X"};
        std::snprintf(text, sizeof text, kHex[dataSize_], value);
        out.text = text;
        return out;
    }
    switch (dataSize_) {
    case 0: {
        const int v = s8(value);
        if (v < -99 || v > 99) return out;
        std::snprintf(text, sizeof text, "%2d", v);
        // A cell has two digits and a gap. A value such as 0xF6, which is -10, needs three
        // characters and so starts in the gap of the cell before; -5 still fits in two. 0x80 is
        // -128 and was already returned as empty text.
        out.shift = v < -9 ? -1 : 0;
        break;
    }
    case 1: {
        const int v = s16(value);
        if (v < -9999 || v > 9999) return out;
        std::snprintf(text, sizeof text, "%4d", v);
        out.shift = v < -999 ? -1 : 0;
        break;
    }
    default: {
        // Both limits are eight characters long, -9999999 and 99999999, so the text fills the cell
        // at most and never needs a shift.
        const s32 v = s32(value);
        if (v < -9999999 || v > 99999999) return out;
        std::snprintf(text, sizeof text, "%8d", v);
        break;
    }
    }
    out.text = text;
    return out;
}

std::string MemoryGrid::asciiText(int line) const {
    u8 bytes[kBytesPerLine] = {};
    fetch_(wrap(u64(top_) + u64(line) * kBytesPerLine), kBytesPerLine, bytes);
    std::string text;
    // DEL is not printable in the window's font, so it shows as a dot too.
    for (u8 b : bytes)
        text += (b >= 0x20 && b < 0x7F) ? char(b) : '.';
    return text;
}

bool MemoryGrid::onScreen(u32 address) const {
    // An address above the top line gives a huge offset instead of a negative one, so one
    // comparison covers both ends: top 0x100 and address 0xFF give 0xFFFFFFFF.
    const u64 offset = (u64(address) - top_) & (spaceSize() - 1);
    return offset < u64(lines_) * kBytesPerLine;
}

MemoryGrid::CaretCell MemoryGrid::caretCell() const {
    CaretCell cell;
    if (!onScreen(editAddress_)) return cell;
    // The offset from the top gives both row and column. With halfwords, top 0, address 0x16 and
    // digit 2, the row is 1, the unit is 6 >> 1 = 3 and the column is 10 + 2 + 5 * 3 = 27.
    const u32 o = u32((u64(editAddress_) - top_) & (spaceSize() - 1));
    cell.visible = true;
    cell.row = int(o / kBytesPerLine);
    if (editingAscii_)
        cell.column = asciiColumn() + int(o & 15);
    else
        cell.column = kUnitColumn + editNibble_ + cellWidth() * int((o & 15) >> dataSize_);
    return cell;
}

bool MemoryGrid::click(int column, int row) {
    if (row < 0 || row >= lines_ || column < 0) return false;
    const u32 lineAddress = wrap(u64(top_) + u64(row) * kBytesPerLine);
    const int units = kBytesPerLine / unitBytes();
    if (column >= kUnitColumn && column < kUnitColumn + unitAreaWidth()) {
        // With words, column 24 gives unit 14 / 9 = 1 and digit 14 - 9 = 5. A click in the gap
        // after a unit takes that unit's last digit.
        int unit = (column - kUnitColumn) / cellWidth();
        if (unit >= units) unit = units - 1;
        int nibble = (column - kUnitColumn) - unit * cellWidth();
        if (nibble > lastNibble_) nibble = lastNibble_;
        editingAscii_ = false;
        editAddress_ = lineAddress + u32(unit * unitBytes());
        editNibble_ = nibble;
        return true;
    }
    // This refuses the address columns as well as the gap between the units and the characters.
    if (column < asciiColumn()) return false;
    int index = column - asciiColumn();
    if (index > kBytesPerLine - 1) index = kBytesPerLine - 1;
    editingAscii_ = true;
    editNibble_ = 0;
    editAddress_ = lineAddress + u32(index);
    return true;
}

bool MemoryGrid::moveAscii(int delta) {
    const s64 target = s64(editAddress_) + delta;
    if (target < 0 || target >= s64(spaceSize())) return false;
    editAddress_ = u32(target);
    if (!onScreen(editAddress_)) {
        // Leaving the top line scrolls two lines up, leaving the bottom one line down.
        if (delta < 0)
            scrollTo(u32(s64(top_) - 17 < 0 ? 0 : (s64(top_) - 17) & ~15));
        else
            scrollTo(u32((u64(top_) + 17) & ~u64(15)));
    }
    return true;
}

bool MemoryGrid::moveDigit(int delta) {
    if (delta < 0) {
        if (editNibble_ > 0) {
            editNibble_--;
            return true;
        }
        if (editAddress_ < u32(unitBytes())) return false;
        editAddress_ -= u32(unitBytes());
        editNibble_ = lastNibble_;
        if (!onScreen(editAddress_)) scrollTo(top_ - kBytesPerLine);
        return true;
    }
    if (editNibble_ < lastNibble_) {
        editNibble_++;
        return true;
    }
    if (u64(editAddress_) + unitBytes() >= spaceSize()) return false;
    editAddress_ += u32(unitBytes());
    editNibble_ = 0;
    if (!onScreen(editAddress_)) scrollTo(top_ + kBytesPerLine);
    return true;
}

bool MemoryGrid::moveUnit(int delta) {
    const s64 step = s64(unitBytes());
    const s64 target = s64(editAddress_) + (delta < 0 ? -step : step);
    if (target < 0 || target >= s64(spaceSize())) return false;
    editAddress_ = u32(target);
    if (!onScreen(editAddress_)) {
        if (delta < 0) {
            // Signed 64-bit arithmetic keeps a top near 0 from wrapping. For bytes and top 0x100,
            // going up gives 0xEF, rounded to 0xE0, while going down gives 0x111, rounded to
            // 0x110. The digit within the unit is kept.
            const s64 t = s64(top_) - step - kBytesPerLine;
            scrollTo(u32(t < 0 ? 0 : t & ~15));
        } else {
            scrollTo(u32((u64(top_) + u64(step) + kBytesPerLine) & ~u64(15)));
        }
    }
    return true;
}

bool MemoryGrid::pressKey(Key key, bool shift) {
    switch (key) {
    case Key::Up:
    case Key::Down: {
        const s64 target = s64(editAddress_) + (key == Key::Up ? -kBytesPerLine : kBytesPerLine);
        if (target < 0 || target >= s64(spaceSize())) return false;
        editAddress_ = u32(target);
        if (!onScreen(editAddress_))
            scrollTo(key == Key::Up ? top_ - kBytesPerLine : top_ + kBytesPerLine);
        return true;
    }
    case Key::Left:
    case Key::Right: {
        const int delta = key == Key::Left ? -1 : 1;
        if (editingAscii_) return moveAscii(delta);
        return shift ? moveUnit(delta) : moveDigit(delta);
    }
    }
    return false;
}

bool MemoryGrid::typeChar(unsigned c, bool gameRunning) {
    if (c > 255 || !gameRunning) return false;
    if (editingAscii_) {
        store_(editAddress_, 8, 0, c);
        return moveAscii(1);
    }
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    int digit;
    if (c >= '0' && c <= '9')
        digit = int(c - '0');
    else if (c >= 'a' && c <= 'f')
        digit = int(c - 'a' + 10);
    else
        return true; // other characters are ignored without a beep
    // Digit 0 is the leftmost and so the highest. In a word, digit 2 gives (7 - 2) * 4 = 20 bits,
    // so typing A keeps 0xFF0FFFFF and adds 0x00A00000.
    const int shiftBits = (lastNibble_ - editNibble_) * 4;
    store_(editAddress_, 8 << dataSize_, ~(0xFu << shiftBits), u32(digit) << shiftBits);
    moveDigit(1);
    return true;
}

int MemoryGrid::scrollRange() const {
    const u32 span = u32(lines_) * kBytesPerLine;
    return int((short_ ? 0x10000u : kScrollSpan) / span);
}

int MemoryGrid::scrollPage() const {
    return short_ ? 1 : lines_ * kBytesPerLine;
}

int MemoryGrid::scrollPosition() const {
    // Positions count whole screens, and Track in scroll multiplies back. With 20 lines, 0x3000000
    // is position 157286, which tracks back to 0x2FFFF80, the start of that screen.
    return int(top_ / (u32(lines_) * kBytesPerLine));
}

void MemoryGrid::scroll(Scroll code, int trackPosition) {
    const u32 page = u32(lines_) * kBytesPerLine;
    u32 top = top_;
    switch (code) {
    case Scroll::LineUp: top -= kBytesPerLine; break;
    case Scroll::LineDown: top += kBytesPerLine; break;
    case Scroll::PageUp: top -= page; break;
    case Scroll::PageDown: top += page; break;
    case Scroll::Track: top = u32(trackPosition) * page; break;
    case Scroll::Top: top = 0; break;
    // setTopAddress fits this to the view: short addresses keep only 0xFF00 of it, and a taller
    // view moves it further up.
    case Scroll::Bottom: top = kBottomTop; break;
    case Scroll::Other: break;
    }
    setTopAddress(top);
}
