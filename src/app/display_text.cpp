/*
 * Cuts a byte string at its limit, then decides once for the whole text whether it is UTF-8 or
 * Latin-1, so the two readings never mix.
 */
#include "app/display_text.h"

bool isValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        int more;
        unsigned minimum;
        if (c < 0x80) {
            i++;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the check also keeps the reads
        // below in bounds.
        if (i + size_t(more) >= n) return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        unsigned value = c & (0x3F >> more);
        for (int k = 1; k <= more; k++) {
            const unsigned d = p[i + size_t(k)];
            if ((d & 0xC0) != 0x80) return false;
            value = value << 6 | (d & 0x3F);
        }
        // Refuses overlong forms, values past U+10FFFF and the surrogates.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

std::string boundedDisplayText(const char* data, size_t maxBytes) {
    std::string raw;
    for (size_t i = 0; i < maxBytes && data[i]; i++)
        raw += data[i];
    std::string out;
    if (isValidUtf8(raw)) {
        for (char ch : raw) {
            const unsigned char c = static_cast<unsigned char>(ch);
            out += c < 0x20 || c == 0x7F ? '?' : ch;
        }
        return out;
    }
    for (char ch : raw) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += '?';
        } else if (c < 0x80) {
            out += ch;
        } else {
            // Latin-1 needs two bytes from 0xA0 up: 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
