#include "services/replacing_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The file a write to path replaces: the end of a chain of symbolic links, else path.
std::string replacedFile(const char* path) {
    std::filesystem::path file(path);
    std::error_code error;
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(file, error); depth++) {
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

int openFlagsOf(const char* mode) {
    // Only the write modes make sense here; "+" adds reading back.
    for (const char* m = mode; *m; m++)
        if (*m == '+') return O_RDWR;
    return O_WRONLY;
}

void removeQuietly(const std::string& name) {
    std::error_code error;
    std::filesystem::remove(name, error);
}

} // namespace

bool ReplacingFile::fail(int error) {
    lastError = error ? error : EIO;
    abandon();
    errno = lastError;
    return false;
}

std::FILE* ReplacingFile::open(const char* path, const char* mode, Opener opener) {
    abandon();
    lastError = 0;
    committed = false;
    if (!path || !*path) {
        fail(ENOENT);
        return nullptr;
    }
    target = replacedFile(path);
    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        fail(EISDIR);
        return nullptr;
    }
    inPlace = existed && !S_ISREG(old.st_mode);
    if (inPlace) {
        written = target;
        stream = opener ? opener(written.c_str(), mode) : std::fopen(written.c_str(), mode);
        if (!stream) {
            const int why = errno;
            written.clear();
            fail(why);
        }
        return stream;
    }
    // Never more open than the old file while it is written (the owner may always write
    // it); commit gives it the old bits exactly.
    const mode_t bits = existed ? ((old.st_mode & 07777) | 0600) : 0666;
    int fd = -1;
    for (unsigned counter = 1; fd < 0; counter++) {
        written = target + ".tmp" + std::to_string(counter);
        fd = ::open(written.c_str(), openFlagsOf(mode) | O_CREAT | O_EXCL | O_CLOEXEC, bits);
        if (fd < 0 && (errno != EEXIST || counter >= 100000)) {
            const int why = errno;
            written.clear();
            fail(why);
            return nullptr;
        }
    }
    if (existed) {
        // The creation mask may have taken bits the old file had; the owner carries over
        // where the system allows it (as root).
        ::fchmod(fd, bits);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not allowed: the new file is the writer's, as any new file would be.
        }
    }
    if (opener) {
        ::close(fd);
        stream = opener(written.c_str(), mode);
    } else {
        stream = ::fdopen(fd, mode);
        if (!stream) ::close(fd);
    }
    if (!stream) fail(errno);
    return stream;
}

bool ReplacingFile::commit(bool keepOpen) {
    if (!stream || committed) {
        // Nothing open, or committed already: nothing to do, and nothing to undo.
        lastError = EBADF;
        errno = EBADF;
        return false;
    }
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    int why = errno;
    // The bytes reach the disk before the name moves, so a crash leaves the old file or
    // the whole new one.
    if (ok && !inPlace && ::fsync(fileno(stream)) != 0) {
        ok = false;
        why = errno;
    }
    if (ok && !keepOpen) {
        const int closed = std::fclose(stream);
        stream = nullptr;
        if (closed != 0) {
            ok = false;
            why = errno;
        }
    }
    if (!ok) return fail(why);
    if (!inPlace) {
        struct stat old;
        if (::stat(target.c_str(), &old) == 0) ::chmod(written.c_str(), old.st_mode & 07777);
        if (::rename(written.c_str(), target.c_str()) != 0) return fail(errno);
    }
    written = target;
    committed = true;
    if (!keepOpen) {
        written.clear();
        inPlace = false;
    }
    return true;
}

std::FILE* ReplacingFile::release() {
    if (!committed) return nullptr;
    std::FILE* f = stream;
    stream = nullptr;
    committed = false;
    written.clear();
    inPlace = false;
    return f;
}

void ReplacingFile::abandon() {
    if (stream) std::fclose(stream);
    stream = nullptr;
    if (!committed && !inPlace && !written.empty()) removeQuietly(written);
    written.clear();
    inPlace = false;
    committed = false;
}

bool writeFileReplacing(const char* path, const void* data, size_t size) {
    ReplacingFile out;
    std::FILE* f = out.open(path, "wb");
    if (!f) return false;
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        const int why = errno ? errno : EIO;
        out.abandon();
        errno = why;
        return false;
    }
    if (!out.commit()) {
        errno = out.error();
        return false;
    }
    return true;
}

std::string freeBackupName(const std::string& path) {
    std::error_code error;
    std::string kept = path + ".bak";
    for (int n = 1;
         std::filesystem::exists(std::filesystem::symlink_status(kept, error)) && n < 10000; n++)
        kept = path + "." + std::to_string(n) + ".bak";
    if (std::filesystem::exists(std::filesystem::symlink_status(kept, error))) return {};
    return kept;
}

std::string keepBackupCopy(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    const std::string kept = freeBackupName(path);
    if (kept.empty()) return {};
    std::filesystem::copy_file(path, kept, std::filesystem::copy_options::none, error);
    if (error) {
        removeQuietly(kept);
        return {};
    }
    return kept;
}
