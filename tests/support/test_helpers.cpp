// Helpers several test files share.

#include "test_helpers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "headless_shell.h"

HeadlessRun runHeadless(const std::string& arguments) {
    // The line goes through a shell, so an argument with spaces or special characters needs
    // quoting by the caller. The redirection puts both streams into the one pipe.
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

// Passing one call's result as h to the next gives the same hash as one call over the joined
// bytes. With n of 0, h comes back unchanged.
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
    // gzread gives 0 at the end and a negative number on an error; both end the loop and keep what
    // was read. A file that is not in gzip format is passed through as it is.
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
        // The name also decides what is put at the path; for "missing" nothing is created.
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
        // Clears earlier messages, so the comparison below proves that this load reported exactly
        // one error.
        resetHeadlessShell();
        EXPECT_FALSE(loadStateFile(path.c_str()));
        std::string expected = c.expected;
        expected.replace(expected.find("PATH"), 4, path);
        EXPECT_EQ(headlessShell.errors, std::vector<std::string>{expected});
    }
}

// Defined here so that the header needs no <thread>.
struct FifoDrain::Thread {
    std::thread thread;
};

FifoDrain::FifoDrain(const std::string& path) {
    // On failure reader stays -1, ready() is false and no thread starts; finish then returns no
    // bytes.
    if (::mkfifo(path.c_str(), 0644) != 0) return;
    // Opening the reading end without waiting, then a writer of our own: the writer under
    // test then opens at once, and the reader blocks rather than seeing an end early.
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return;
    // Opening a FIFO for writing waits for a reader. One is already open, so this returns at once.
    keeper = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    // The thread starts only after O_NONBLOCK is cleared. With the flag still set, a read from the
    // empty FIFO would fail with EAGAIN and end the loop before anything was written.
    thread = new Thread{std::thread([this] {
        u8 chunk[65536];
        for (;;) {
            const ssize_t n = ::read(reader, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 comes only when no writer is left, and that includes keeper.
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    })};
}

// Closing keeper lets the reader see the end once the other writers have closed too, so this waits
// for as long as one stays open. The join comes before bytes is read because the thread appends to
// it without a lock. A second call returns the same bytes.
std::vector<u8> FifoDrain::finish() {
    if (keeper >= 0) ::close(keeper);
    keeper = -1;
    if (thread) {
        thread->thread.join();
        delete thread;
        thread = nullptr;
    }
    return bytes;
}

// The thread reads from this descriptor, so it has to be joined before the descriptor is closed.
FifoDrain::~FifoDrain() {
    finish();
    if (reader >= 0) ::close(reader);
}

bool makeNullDevice(const std::string& path) {
    // Major 1, minor 3 is the null device on Linux.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool isDeviceOrFifo(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link to a device counts as false.
    return ::lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// The signal is ignored before the limit drops, so no write can raise it in between. Only the soft
// limit changes, since a process without privileges could not raise a lowered hard limit again.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
}

// The reverse order: the limit goes back up before the old handler returns.
FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

size_t filesIn(const std::string& dir) {
    std::error_code error;
    size_t n = 0;
    // Counts direct entries only, a subfolder as one. The error_code forms keep an unreadable
    // folder from throwing.
    for (auto it = std::filesystem::directory_iterator(dir, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        n++;
    return n;
}
