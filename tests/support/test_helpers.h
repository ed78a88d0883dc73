#pragma once

// Helpers several test files share: the headless runner as a child process, a repeatable
// random stream, a byte hash and gzip files read back.

#include <cstddef>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "gba/types.h"

// What a run of zub-headless printed (stdout and stderr) and its exit status (-1 when it
// did not exit normally).
struct HeadlessRun {
    std::string out;
    int status;
};
HeadlessRun runHeadless(const std::string& arguments);

// Xorshift draws: the same stream on every platform, so a failing fuzz case repeats from its
// seed. Shift picks the bits of the state a draw takes, Int the type below() works in.
template <int shift, class Int> struct XorShiftRng {
    u64 s;
    u32 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> shift);
    }
    Int below(Int n) { return n > 0 ? Int(next() % u32(n)) : Int(0); }
    u8 byte() { return u8(next()); }
    bool chance(int percent) { return int(next() % 100u) < percent; }
};

// The uncompressed bytes of a gzip file (what arrived before an error, or nothing).
std::vector<u8> gunzipFile(const std::string& path);

// FNV-1a over bytes, continuing from h.
constexpr u64 kFnvBasis = 1469598103934665603ull;
u64 fnv(const void* data, size_t n, u64 h = kFnvBasis);

// A missing file, a folder, an empty file and a file of zeros given to a machine's state
// loader: each is refused with the one message that names the file and the reason.
void expectUnusableStateFilesRefused(bool (*loadStateFile)(const char*), const std::string& dir);

// A FIFO at a path with a reader that drains it on a thread of its own, so a writer that
// writes into it in place never blocks. A writer that replaces the node instead leaves a
// regular file there.
class FifoDrain {
public:
    explicit FifoDrain(const std::string& path);
    ~FifoDrain();
    FifoDrain(const FifoDrain&) = delete;
    FifoDrain& operator=(const FifoDrain&) = delete;
    bool ready() const { return reader >= 0; }
    // Waits for every writer to close, and returns all that was written.
    std::vector<u8> finish();

private:
    int reader = -1;
    int keeper = -1; // a writer of our own until finish, so the reader never sees an early end
    std::vector<u8> bytes;
    struct Thread;
    Thread* thread = nullptr;
};

// Makes a character device at path that acts as /dev/null (as root); false where the
// system does not allow it.
bool makeNullDevice(const std::string& path);
// The file at path is still a character device or FIFO, not a regular file.
bool isDeviceOrFifo(const std::string& path);

// A limit on the size of files this process writes, for the scope: writes past it fail with
// EFBIG (the signal it would raise is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

// The entries of a folder (0 when it cannot be read).
size_t filesIn(const std::string& dir);
