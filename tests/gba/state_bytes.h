#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/save_state.h"
#include "gba/state_stream.h"
#include "gba/types.h"

// Test helpers around the state formats: uncompressed bytes of the current machine, and
// loading plain bytes through the stream-level reader.

inline std::vector<u8> readAllOfStream(StateStream stream) {
    std::vector<u8> out;
    u8 chunk[65536];
    for (;;) {
        const int n = streamRead(stream, chunk, sizeof chunk);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// The machine as an uncompressed version-14 state (empty when saving fails).
inline std::vector<u8> currentStateBytes() {
    std::vector<u8> image(2 << 20);
    if (!gbaSaveStateToMemory(image.data(), int(image.size()))) return {};
    StateStream stream = openRamStateStream(image.data(), int(image.size()), "r");
    std::vector<u8> out = readAllOfStream(stream);
    streamClose(stream);
    return out;
}

inline bool loadStateBytes(const std::vector<u8>& bytes) {
    StateStream stream = openPlainStateStream(bytes.data(), int(bytes.size()));
    const bool ok = gbaReadState(stream);
    streamClose(stream);
    return ok;
}

inline int tableFieldOffset(const StateVariable* table, const void* variable) {
    int offset = 0;
    for (; table->pointer; ++table) {
        if (table->pointer == variable) return offset;
        offset += table->size;
    }
    return -1;
}

inline void putLe32(std::vector<u8>& bytes, int offset, u32 value) {
    for (int i = 0; i < 4; i++)
        bytes[size_t(offset + i)] = u8(value >> (8 * i));
}

inline u32 getLe32(const std::vector<u8>& bytes, int offset) {
    u32 v = 0;
    for (int i = 0; i < 4; i++)
        v |= u32(bytes[size_t(offset + i)]) << (8 * i);
    return v;
}

// A temporary path of the running test's own: ctest runs tests in parallel processes.
inline std::string tempPath(const char* name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(::testing::TempDir()) + (test ? test->name() : "") + "_" + name;
}
