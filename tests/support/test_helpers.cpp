// Helpers several test files share.

#include "test_helpers.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "headless_shell.h"

HeadlessRun runHeadless(const std::string& arguments) {
    const std::string command = std::string(ZUB_HEADLESS) + " " + arguments + " 2>&1";
    HeadlessRun r{{}, -1};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

u64 fnv(const void* data, size_t n, u64 h) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::vector<u8> gunzipFile(const std::string& path) {
    std::vector<u8> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    u8 buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    gzclose(f);
    return out;
}

void expectUnusableStateFilesRefused(bool (*loadStateFile)(const char*), const std::string& dir) {
    struct Case {
        const char* name;
        std::string expected; // the whole message; PATH stands for the file
    };
    const Case cases[] = {
        {"missing", "Cannot open file PATH: No such file or directory"},
        {"folder", "Cannot open file PATH: Is a directory"},
        {"empty", "PATH is empty: it holds no save state"},
        {"zeros", "PATH holds nothing but zero bytes: it holds no save state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        if (std::string(c.name) == "folder") std::filesystem::create_directories(path);
        if (std::string(c.name) == "empty") {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fclose(f);
        }
        if (std::string(c.name) == "zeros") {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            const std::vector<u8> zeros(5000, 0);
            std::fwrite(zeros.data(), 1, zeros.size(), f);
            std::fclose(f);
        }
        resetHeadlessShell();
        EXPECT_FALSE(loadStateFile(path.c_str()));
        std::string expected = c.expected;
        expected.replace(expected.find("PATH"), 4, path);
        EXPECT_EQ(headlessShell.errors, std::vector<std::string>{expected});
    }
}
