// Private temporary files: a per-user folder that another user cannot prepare in advance,
// and exclusive creation inside it.
#include "app/private_temp.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ProfileFile.h"
#include "app/app_clock.h"

// A folder that mkdir finds in place passes through the same checks as a new one. For user 1000
// with TMPDIR unset or empty, the result is /tmp/zub-1000.
std::string privateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    const std::string folder = std::string(base) + "/zub-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat, not stat: a link has to show up as a link, so that S_ISDIR refuses it. The mask 077
    // covers the group and other bits: 0700 passes, 0755 does not.
    if (lstat(folder.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) return {};
    return folder;
}

std::string createPrivateTempFile(const char* prefix) {
    const std::string folder = privateTempFolder();
    if (folder.empty()) return {};
    // mkstemp writes its letters over the six X's in place, so pattern holds the finished path
    // afterwards. The file stays on disk after the close, and deleting it is left to the caller.
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    // mkstemp opens with O_CREAT | O_EXCL, which never follows a link at the final name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

// The text after the last separator counts, with '|' as one of them: "pack.zip|dir.x/game.gba"
// gives ".gba", while "dir.x/game" has no dot left and gives ".tmp".
std::string tempExtensionFor(const std::string& memberName) {
    const size_t slash = memberName.find_last_of("/\\|");
    const std::string name = slash == std::string::npos ? memberName : memberName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return ".tmp";
    const std::string ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 16) return ".tmp";
    for (char c : ext) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return ".tmp";
    }
    return "." + ext;
}

// ---- Recorded temporary files

std::vector<TempFileRecord> tempFileRecords;

namespace {
bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}
} // namespace

std::string tempRecordFilePath() {
    const std::string folder = privateTempFolder();
    return folder.empty() ? std::string() : folder + "/ZubTempFileRecords";
}

// True for a direct child of the folder. The record file is refused, so an entry that names it
// cannot make deleteOneTempFile remove it.
bool isInPrivateTempFolder(const std::string& path) {
    const std::string folder = privateTempFolder();
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') return false;
    const std::string name = path.substr(folder.size() + 1);
    return name.find('/') == std::string::npos && name != "." && name != ".." &&
           name != "ZubTempFileRecords";
}

TempFileRecord createTempFile(const std::string& tag, const std::string& extension) {
    TempFileRecord record;
    record.tag = tag.empty() || tag.find('/') != std::string::npos ? "zub" : tag;
    // The "x" stands in for a file name: ".gba" becomes "x.gba" and comes back as ".gba", but
    // "gba" without its dot yields ".tmp".
    const std::string ext = extension.empty() ? ".tmp" : tempExtensionFor("x" + extension);
    const std::string folder = privateTempFolder();
    if (folder.empty()) return record;
    // Numbers are tried upwards from a clock value cut to 16 bits. An existing name makes O_EXCL
    // fail and the next number follows, FFFF wrapping to 0000; after 65,536 failures the counter
    // is back at first and path stays empty.
    const uint16_t first = uint16_t(appClock().milliseconds() + 1);
    uint16_t counter = first;
    do {
        char number[8];
        std::snprintf(number, sizeof number, "%04X", unsigned(counter));
        const std::string name = folder + "/" + record.tag + number + ext;
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
        if (fd >= 0) {
            close(fd);
            record.path = name;
            recordTempFile(name);
            tempFileRecords.push_back(record);
            return record;
        }
        counter++;
    } while (counter != first);
    return record;
}

// Takes the first free key of File0, File1 and so on. Readers stop at the first empty key, so the
// numbering must have no gaps.
void recordTempFile(const std::string& path) {
    const std::string recordPath = tempRecordFilePath();
    if (recordPath.empty()) return;
    ProfileFile ini(recordPath);
    for (int i = 0;; i++) {
        const std::string key = "File" + std::to_string(i);
        if (ini.getString("Files", key, "").empty()) {
            ini.writeString("Files", key, path);
            return;
        }
    }
}

// The last entry fills the hole and its key is dropped: a, b, c without a becomes c, b. A path
// that is not listed counts as success, and removing the sole entry deletes the record file.
bool unrecordTempFile(const std::string& path) {
    const std::string recordPath = tempRecordFilePath();
    if (recordPath.empty()) return false;
    ProfileFile ini(recordPath);
    std::vector<std::string> values;
    for (int i = 0;; i++) {
        std::string v = ini.getString("Files", "File" + std::to_string(i), "");
        if (v.empty()) break;
        values.push_back(std::move(v));
    }
    int found = -1;
    for (int i = int(values.size()) - 1; i >= 0 && found < 0; i--)
        if (values[size_t(i)] == path) found = i;
    if (found < 0) return true;
    const int last = int(values.size()) - 1;
    if (values.size() == 1) return std::remove(recordPath.c_str()) == 0;
    if (found != last)
        ini.writeString("Files", "File" + std::to_string(found), values[size_t(last)]);
    return ini.removeKey("Files", "File" + std::to_string(last));
}

namespace {
// Deletes one recorded file; false when it is in use (kept, and kept in the record).
bool deleteOneTempFile(const std::string& path) {
    if (isInPrivateTempFolder(path)) {
        struct stat info {};
        // chmod follows links, so it is limited to what lstat reports as a regular file.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) chmod(path.c_str(), 0600);
        // EACCES keeps the entry and restores the read-only mode. After another failure, such as a
        // file already gone, the entry is dropped.
        if (unlink(path.c_str()) != 0 && errno == EACCES) {
            chmod(path.c_str(), 0400);
            return false;
        }
    }
    unrecordTempFile(path);
    return true;
}
} // namespace

void deleteTempFile(const std::string& path) {
    // Backwards, so that erasing entry i does not shift those still to be visited.
    for (int i = int(tempFileRecords.size()) - 1; i >= 0; i--)
        if (equalNoCase(tempFileRecords[size_t(i)].path, path) &&
            deleteOneTempFile(tempFileRecords[size_t(i)].path))
            tempFileRecords.erase(tempFileRecords.begin() + i);
}

void deleteTempFilesOfTag(const std::string& tag, const std::string& keepPath) {
    for (int i = int(tempFileRecords.size()) - 1; i >= 0; i--) {
        const TempFileRecord& r = tempFileRecords[size_t(i)];
        if (r.tag == tag && r.path != keepPath && deleteOneTempFile(r.path))
            tempFileRecords.erase(tempFileRecords.begin() + i);
    }
}

void deleteAllTempFiles() {
    for (int i = int(tempFileRecords.size()) - 1; i >= 0; i--)
        if (deleteOneTempFile(tempFileRecords[size_t(i)].path))
            tempFileRecords.erase(tempFileRecords.begin() + i);
    // Entries that could not be deleted leave the list below but stay in the record for a later
    // run.
    deleteStaleTempFiles();
    tempFileRecords.clear();
}

void deleteStaleTempFiles() {
    const std::string recordPath = tempRecordFilePath();
    if (recordPath.empty()) return;
    // The record is read anew each turn because deleteOneTempFile rewrites it. An entry that stays
    // moves i on, so it cannot hold the loop.
    for (int i = 0; i < 100000;) {
        const std::string value =
            ProfileFile(recordPath).getString("Files", "File" + std::to_string(i), "");
        if (value.empty()) return;
        if (!deleteOneTempFile(value)) {
            i++;
            continue;
        }
        // The last key moved into this one: read the same number again.
        if (!ProfileFile(recordPath)
                 .getString("Files", "File" + std::to_string(i), "")
                 .compare(value))
            i++;
    }
}
