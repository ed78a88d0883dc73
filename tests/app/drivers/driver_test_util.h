/*
 * Lets driver tests put a file in the test framework's temporary directory, read it back as raw
 * bytes, and ask ffprobe what streams it holds.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/types.h"

inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + name;
}

// A path that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<u8> readWholeFile(const std::string& path) {
    std::vector<u8> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        u8 buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// The caller keeps at + 3 inside the vector, as operator[] checks nothing. Bytes 78 56 34 12 give
// 0x12345678.
inline u32 le32At(const std::vector<u8>& f, size_t at) {
    return u32(f[at]) | u32(f[at + 1]) << 8 | u32(f[at + 2]) << 16 | u32(f[at + 3]) << 24;
}

// What ffprobe says of a file's streams, one "key=value" line per field; empty when it
// refuses the file.
inline std::string probeStreams(const std::string& path) {
    const std::string command =
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels "
        "-of default=noprint_wrappers=1 '" +
        path + "' 2>&1";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            out += line;
        // A non-zero exit puts "failed: " before the text.
        if (pclose(p) != 0) return "failed: " + out;
    }
    return out;
}
