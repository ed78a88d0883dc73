#pragma once

#include <cstddef>

#include "gba/types.h"

// Appends text to a caller's buffer and never past its end: the line is cut, always
// NUL-terminated. The disassemblers and the stub build their texts with it.
struct LineWriter {
    char* text;
    size_t size; // bytes of the buffer, the NUL included
    size_t used = 0;

    LineWriter(char* buffer, size_t bytes) : text(buffer), size(bytes) {
        if (size) text[0] = 0;
    }
    void put(char c) {
        if (used + 1 >= size) return;
        text[used++] = c;
        text[used] = 0;
    }
    void put(const char* s) {
        while (*s)
            put(*s++);
    }
    // Exactly `digits` hex digits, leading zeros kept.
    void hex(u32 value, int digits, bool upper = false) {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int i = digits - 1; i >= 0; i--)
            put(set[(value >> (4 * i)) & 0xF]);
    }
    // As few hex digits as the value needs, at least one.
    void hexMin(u32 value) {
        int digits = 1;
        while (digits < 8 && (value >> (4 * digits)) != 0)
            digits++;
        hex(value, digits);
    }
    void dec(long long value) {
        if (value < 0) {
            put('-');
            value = -value;
        }
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            put(digits[--n]);
    }
};
