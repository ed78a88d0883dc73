// Helpers several test files share.

#include "test_helpers.h"

#include <cstdio>
#include <sys/wait.h>

#include <zlib.h>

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
