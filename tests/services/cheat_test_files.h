/*
 * Helpers for tests that read and write cheat files: a path per process, whole-file reads and
 * writes, and a generator of damaged variants of a good file.
 */
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gba/types.h"

// A file name of its own under the test temp folder.
inline std::string cheatTestPath(const char* name) {
    // The process id keeps test processes running side by side from overwriting each other's
    // files.
    return ::testing::TempDir() + "zub_cheats_" + std::to_string(getpid()) + "_" + name;
}

inline bool writeBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // fwrite returns 0 for a block of size 0, so an empty file has to count as written without
    // calling it.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
    // The file is closed even after a failed write, and a failing final flush counts as failure
    // too.
    return std::fclose(f) == 0 && ok;
}

// A file that can't be opened gives an empty vector, just like an empty file.
inline std::vector<u8> readBytes(const std::string& path) {
    std::vector<u8> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(u8(c));
    std::fclose(f);
    return bytes;
}

// Overwrites four existing bytes, so at + 4 must not exceed the size.
inline void putLe32(std::vector<u8>& b, size_t at, u32 v) {
    for (int k = 0; k < 4; k++)
        b[at + size_t(k)] = u8(v >> (8 * k));
}

// Variants of a good file for mutation fuzzing: bytes flipped, set to extremes, and cuts.
inline std::vector<std::vector<u8>> mutationsOf(const std::vector<u8>& good, int count,
                                                unsigned seed) {
    // The same seed repeats the same variants, so a failure can be reproduced. The good file needs
    // at least four bytes, or the remainders below divide by zero.
    std::mt19937 random(seed);
    std::vector<std::vector<u8>> out;
    for (int i = 0; i < count; i++) {
        std::vector<u8> m = good;
        switch (i % 4) {
        case 0: m.resize(random() % (good.size() + 1)); break;
        case 1:
            for (int k = 0; k < 4; k++)
                m[random() % m.size()] ^= u8(1 << (random() % 8));
            break;
        case 2: {
            // Counts and lengths sit in little-endian words: push one to an extreme.
            const size_t at = (random() % (m.size() / 4)) * 4;
            const u32 extremes[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 101, 1000000};
            if (at + 4 <= m.size()) putLe32(m, at, extremes[random() % 5]);
            break;
        }
        default:
            m[random() % m.size()] = u8(random());
            // Cuts off at most half: 100 bytes keep between 50 and 100.
            m.resize(m.size() - random() % (m.size() / 2 + 1));
            break;
        }
        out.push_back(m);
    }
    return out;
}
