// Private temporary files: a per-user folder that another user cannot prepare in advance,
// and exclusive creation inside it.
#include "app/private_temp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string privateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    const std::string folder = std::string(base) + "/zub-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) return {};
    return folder;
}

std::string createPrivateTempFile(const char* prefix) {
    const std::string folder = privateTempFolder();
    if (folder.empty()) return {};
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    // mkstemp opens with O_CREAT | O_EXCL, which never follows a link at the final name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    close(fd);
    return pattern;
}
