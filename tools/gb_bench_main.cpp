// zub-gb-bench: emulated Game Boy frames per second of zub-headless, on a busy program and
// on every homebrew game in the shared test folder. Run through the `bench-gb` target;
// not part of the tests.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Result {
    // The count the child process printed, which can differ from the count asked for.
    int frames = 0;
    double seconds = 0;
    bool ok = false;
};

// Makes one shell word of a string. A single quote cannot be escaped inside single quotes, so it
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs zub-headless over the ROM and reads the frames it reports back.
Result runHeadless(const std::string& rom, int frames) {
    const std::string command = quoted(ZUB_HEADLESS) + " --quiet --frames " +
                                std::to_string(frames) + " " + quoted(rom) + " 2>/dev/null";
    Result r;
    const auto start = std::chrono::steady_clock::now();
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char line[256];
    // Reads to the end of the output, so the child can finish writing before the pipe closes. atoi
    // stops at the space, so "frames=3600 ticks=5" gives 3600.
    while (std::fgets(line, sizeof line, p))
        if (std::strncmp(line, "frames=", 7) == 0) r.frames = std::atoi(line + 7);
    // pclose waits for the child to exit, so the time measured includes its start-up and shutdown.
    const int status = pclose(p);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.ok = status == 0 && r.frames > 0;
    return r;
}

void report(const std::string& name, const Result& r) {
    if (!r.ok) {
        std::printf("%-36s failed to run\n", name.c_str());
        return;
    }
    // 3600 frames in 2 s give 1800 frames/s, about 30.1x real time.
    const double fps = r.frames / r.seconds;
    std::printf("%-36s %7d frames %8.3f s %10.1f frames/s %7.1fx real time\n", name.c_str(),
                r.frames, r.seconds, fps, fps / 59.7275);
}

} // namespace

int main(int argc, char** argv) {
    int frames = 3600;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: zub-gb-bench [--frames N]\n");
            return 2;
        }
    }
    // atoi gives 0 for text that is no number, so such a value falls back to the default too.
    if (frames <= 0) frames = 3600;

    std::vector<std::string> roms;
    const std::string busy = std::string(ZUB_GB_BENCH_PROGRAMS) + "/busy_machine.gb";
    if (std::filesystem::exists(busy))
        roms.push_back(busy);
    else
        std::printf("busy_machine.gb missing (built with the tests)\n");
    std::error_code error;
    const std::filesystem::path homebrew(ZUB_GB_HOMEBREW);
    std::vector<std::string> games;
    // With an error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(homebrew, error)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".gb" || ext == ".gbc"))
            games.push_back(entry.path().string());
    }
    if (games.empty()) std::printf("no homebrew games under %s\n", homebrew.c_str());
    // Directory order is unspecified; sorting keeps reports comparable between runs. The busy
    // program stays first in the list.
    std::sort(games.begin(), games.end());
    roms.insert(roms.end(), games.begin(), games.end());

    std::printf("zub-headless, %d frames each\n", frames);
    for (const std::string& rom : roms)
        report(std::filesystem::path(rom).filename().string(), runHeadless(rom, frames));
    return 0;
}
