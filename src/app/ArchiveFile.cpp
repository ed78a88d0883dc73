/*
 * Turns a path, possibly written archive|member|member, into a plain file on disk that can be
 * loaded. An ArchiveFile recognises a file's format and lists its members when it is constructed,
 * and it keeps no file open: extraction opens the path again, so the file must still exist then.
 * openArchivedFile drives the work level by level: it lists the archive, finds a named member or
 * lets pickArchiveItem choose one, extracts that to a temporary file, deletes the previous level's
 * temporary file and goes on until the current file is no archive. Two replaceable function
 * pointers connect the choice and the messages to a window; while they are null, the first
 * candidate is taken and the texts go to standard error.
 */
#include "app/ArchiveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include "app/display_text.h"
#include "app/private_temp.h"

int (*archiveMemberChooser)(const ArchiveFile&, const std::vector<ArchiveCandidate>&) = nullptr;
bool (*archiveWarningBox)(const std::string&, const std::string&, bool) = nullptr;

namespace {

constexpr size_t kMaxNameBytes = 1024;
// Listing stops here without an error; members beyond this count are not offered and cannot be
// found by name.
constexpr int kMaxItems = 65536;

// Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string lowerText(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The part after the last dot, without the dot: "a.tar.gz" gives "gz". A name without a dot gives
// an empty string.
std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text belongs to the reader, so it is copied here; callers must call this before they free
// the reader.
std::string archiveErrorText(archive* a, const char* otherwise) {
    const char* text = a ? archive_error_string(a) : nullptr;
    return text && *text ? boundedDisplayText(text, 256) : otherwise;
}

// Returns a reader placed before the first member header, which the caller must release with
// archive_read_free. On null, error holds the reason and nothing is left to free.
archive* openReader(const ArchiveFormatEntry& format, const std::string& path, std::string& error) {
    archive* a = archive_read_new();
    if (!a) {
        error = "out of memory";
        return nullptr;
    }
    // The filters undo the compression, the format finds the members. For a single-stream file the
    // raw format hands out the decompressed bytes as one member, so a compressed tar appears as
    // one tar file and is opened as an archive of its own one level further down.
    archive_read_support_filter_all(a);
    if (format.singleStream)
        archive_read_support_format_raw(a);
    else
        archive_read_support_format_all(a);
    if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) {
        error = archiveErrorText(a, "the file is damaged");
        archive_read_free(a);
        return nullptr;
    }
    // A compressed stream the reader does not take for one (too short, a damaged header)
    // would be passed through as it is: its one member would be the same file again.
    if (format.singleStream && archive_filter_count(a) < 2) {
        error = "the file is damaged or is no " + format.name + " stream";
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// A single-stream file holds one member named after the file without its last extension.
std::string singleStreamMemberName(const std::string& path) {
    // "dir/game.gba.gz" gives "game.gba". A leading dot is no extension here, so ".gz" keeps its
    // whole name instead of becoming empty.
    std::string name = baseName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A file shorter than n is no failure: bytes shrinks to what was read, so the caller has to check
// the length before it compares. False means only that the file could not be opened.
bool readFileStart(const std::string& path, std::string& bytes, size_t n) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.assign(n, '\0');
    bytes.resize(std::fread(bytes.data(), 1, n, f));
    std::fclose(f);
    return true;
}

// Opens the target for writing without following a link; -1 on failure.
int openTarget(const std::string& target) {
    return open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// write may take fewer bytes than asked, so the rest is offered again until nothing is left.
bool writeAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

// The first match wins and fixes formatIndex, so positions matter. A .tgz file begins with gzip's
// two bytes and therefore opens as a gzip stream whose one member is the tar. The extensions of an
// entry that has a signature are not used to recognise a file.
const std::vector<ArchiveFormatEntry>& archiveFormatList() {
    // Signatures first decide; the extension pass only looks at formats without one.
    static const std::vector<ArchiveFormatEntry> formats = {
        // not saved: constant
        {"zip", {"zip", "jar"}, std::string("PK\x03\x04", 4), 0, false},
        {"zip", {}, std::string("PK\x05\x06", 4), 0, false}, // an empty zip archive
        {"7z", {"7z"}, std::string("7z\xBC\xAF\x27\x1C", 6), 0, false},
        {"rar", {"rar"}, std::string("Rar!\x1A\x07", 6), 0, false},
        {"tar", {"tar"}, std::string("ustar", 5), 257, false},
        {"gzip", {"gz", "gzip", "tgz"}, std::string("\x1F\x8B", 2), 0, true},
        {"bzip2", {"bz2", "bzip2", "tbz2"}, std::string("BZh", 3), 0, true},
        {"xz",
         {"xz", "txz"},
         std::string("\xFD"
                     "7zXZ\x00",
                     6),
         0,
         true},
        {"lzma", {"lzma"}, std::string(), 0, true},
        {"lzh", {"lzh", "lha"}, std::string(), 0, false},
        {"cab", {"cab"}, std::string("MSCF", 4), 0, false},
        {"iso", {"iso"}, std::string(), 0, false},
    };
    return formats;
}

// Recognises the format and lists the members. A path that is missing, unreadable or no regular
// file leaves path() empty and no items; a file of no known format becomes one item; an archive
// that fails to open has no items and a readError.
ArchiveFile::ArchiveFile(const std::string& path, const std::string& displayName)
    : path_(path), displayName_(displayName) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        path_.clear();
        return;
    }
    const auto& formats = archiveFormatList();
    // The furthest signature ends at byte 257 + 5 = 262 (tar), so one short read from the start of
    // the file serves every format.
    size_t longest = 0;
    for (const auto& f : formats)
        longest = std::max(longest, f.signatureOffset + f.signature.size());
    std::string start;
    if (!readFileStart(path, start, longest)) {
        path_.clear();
        return;
    }
    for (size_t i = 0; i < formats.size() && formatIndex < 0; i++) {
        const auto& f = formats[i];
        if (!f.signature.empty() && start.size() >= f.signatureOffset + f.signature.size() &&
            start.compare(size_t(f.signatureOffset), f.signature.size(), f.signature) == 0)
            formatIndex = int(i);
    }
    // Reached only when no signature matched. Only entries without a signature are tried, so a
    // file named x.zip that does not start like a zip stays a plain file, while x.iso is taken for
    // an archive by its name alone.
    if (formatIndex < 0 && path.find('.') != std::string::npos) {
        const std::string ext = extensionOf(baseName(path));
        for (size_t i = 0; i < formats.size() && formatIndex < 0; i++)
            if (formats[i].signature.empty())
                for (const auto& e : formats[i].extensions)
                    if (equalNoCase(e, ext)) formatIndex = int(i);
    }
    if (formatIndex < 0) {
        // A plain file is its own single item. An empty one gets size 0, and sizes beyond 32 bits
        // are held at the largest value so that they cannot wrap round to 0, which would mark the
        // item as not extractable.
        items.push_back({boundedDisplayText(path, kMaxNameBytes),
                         uint32_t(std::min<uint64_t>(uint64_t(info.st_size), 0xFFFFFFFFu))});
        return;
    }
    const ArchiveFormatEntry& format = formats[size_t(formatIndex)];
    archive* a = openReader(format, path, readError);
    if (!a) return;
    archive_entry* entry = nullptr;
    while (int(items.size()) < kMaxItems) {
        const int next = archive_read_next_header(a, &entry);
        if (next == ARCHIVE_EOF) break;
        // A warning still leaves a usable header. Any other result ends the list, but the members
        // found so far stay, and openArchivedFile reports readError only when there are none.
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN) {
            readError = archiveErrorText(a, "the file is damaged");
            break;
        }
        ArchiveItem item;
        if (format.singleStream) {
            item.name = boundedDisplayText(singleStreamMemberName(path), kMaxNameBytes);
        } else {
            // The UTF-8 form is missing when the stored name cannot be converted; the raw bytes
            // are taken then, and an empty name if there are none either.
            const char* name = archive_entry_pathname_utf8(entry);
            if (!name) name = archive_entry_pathname(entry);
            item.name = boundedDisplayText(name ? name : "", kMaxNameBytes);
        }
        // Size 0 is the mark for "cannot be extracted": filterArchiveItems skips such items and
        // extractArchiveItemToFile refuses them. They still get a place in the list, because an
        // item's index must equal its header's position in the archive.
        if (archive_entry_filetype(entry) == AE_IFDIR || archive_entry_is_encrypted(entry))
            item.size = 0;
        else if (!archive_entry_size_is_set(entry))
            item.size = 1; // a compressed stream does not tell its size before it is read
        else
            item.size = uint32_t(std::min<int64_t>(archive_entry_size(entry), 0xFFFFFFFF));
        // Exactly one item is added for each header read; extraction relies on this when it counts
        // headers up to the index.
        items.push_back(std::move(item));
        archive_read_data_skip(a);
    }
    archive_read_free(a);
}

std::string ArchiveFile::formatName() const {
    return isArchive() ? archiveFormatList()[size_t(formatIndex)].name : std::string();
}

// Copies the member in 64 KB pieces by one of three routes: plain file, gzip through zlib, the
// rest through the archive reader. Each route adds a piece to total and checks the cap before
// writing it, so the piece that would exceed the cap never reaches the target.
uint64_t ArchiveFile::extractArchiveItemToFile(int index, const std::string& target,
                                               std::string* why) const {
    std::string error;
    // Keeps the first reason and returns false, so that "condition || fail(text)" yields the new
    // value of ok and records the text in one expression.
    const auto fail = [&](const std::string& text) {
        if (error.empty()) error = text;
        return false;
    };
    if (index < 0 || index >= itemCount() || items[size_t(index)].size == 0) {
        if (why) *why = "the member is empty";
        return 0;
    }
    // A read-only target has to be made writable before it can be opened. Its old mode is
    // remembered here and put back at the end if it lacked the owner's write bit.
    struct stat before {};
    const bool hadTarget = lstat(target.c_str(), &before) == 0;
    if (hadTarget) chmod(target.c_str(), 0600);
    const int fd = openTarget(target);
    if (fd < 0) {
        if (why) *why = "cannot write " + boundedDisplayText(target, kMaxNameBytes);
        return 0;
    }
    uint64_t total = 0;
    bool ok = true;
    char buffer[65536];
    // The cap is 64 << 20 = 67108864 bytes, so the message says 64 MB. A member of exactly that
    // size is still accepted.
    const std::string overCap =
        "the member is larger than " + std::to_string(kArchiveMemberCap >> 20) + " MB";
    const std::string cannotWrite = "cannot write " + boundedDisplayText(target, kMaxNameBytes);
    if (!isArchive()) {
        FILE* in = std::fopen(path_.c_str(), "rb");
        ok = in != nullptr || fail("cannot read the file");
        while (ok) {
            const size_t n = std::fread(buffer, 1, sizeof buffer, in);
            if (n == 0) {
                if (std::ferror(in)) ok = fail("cannot read the file");
                break;
            }
            total += n;
            ok = (total <= kArchiveMemberCap || fail(overCap)) &&
                 (writeAll(fd, buffer, n) || fail(cannotWrite));
        }
        if (in) std::fclose(in);
    } else if (archiveFormatList()[size_t(formatIndex)].name == "gzip") {
        // zlib's reader, not the archive reader's: it checks each member's CRC and length
        // and tells a cut stream from a finished one.
        gzFile in = gzopen(path_.c_str(), "rb");
        // gzdirect is true when zlib would hand the bytes through unchanged because it found no
        // gzip header; without this test such a file would be copied as if it had been unpacked.
        ok = (in != nullptr && !gzdirect(in)) || fail("the file is no gzip stream");
        while (ok) {
            const int n = gzread(in, buffer, sizeof buffer);
            // gzread also returns 0, not -1, when the file ends in the middle of a stream. Only
            // the code from gzerror tells that case from a finished stream, so it is examined for
            // 0 as well as for negative results.
            if (n <= 0) {
                int code = Z_OK;
                const char* text = gzerror(in, &code);
                if (n < 0 || (code != Z_OK && code != Z_STREAM_END))
                    ok = fail(code == Z_DATA_ERROR && text && std::strstr(text, "check")
                                  ? "CRC error: the member is damaged"
                                  : std::string("the member is damaged: ") +
                                        (text && *text ? text : "read error"));
                break;
            }
            total += uint64_t(n);
            ok = (total <= kArchiveMemberCap || fail(overCap)) &&
                 (writeAll(fd, buffer, size_t(n)) || fail(cannotWrite));
        }
        if (in) gzclose(in);
    } else {
        const ArchiveFormatEntry& format = archiveFormatList()[size_t(formatIndex)];
        std::string openError;
        archive* a = openReader(format, path_, openError);
        ok = a != nullptr || fail(openError);
        archive_entry* entry = nullptr;
        // The reader only moves forwards, so the headers are counted again from the start. For
        // index 2 three headers are read and the data of the first two skipped; the data of the
        // wanted member must stay unread for the loop below.
        for (int i = 0; ok && i <= index; i++) {
            const int next = archive_read_next_header(a, &entry);
            ok = next == ARCHIVE_OK || next == ARCHIVE_WARN ||
                 fail(archiveErrorText(a, "the member is missing"));
            if (ok && i < index) archive_read_data_skip(a);
        }
        while (ok) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                ok = fail(archiveErrorText(a, "the member is damaged"));
                break;
            }
            total += uint64_t(n);
            ok = (total <= kArchiveMemberCap || fail(overCap)) &&
                 (writeAll(fd, buffer, size_t(n)) || fail(cannotWrite));
        }
        if (a) archive_read_free(a);
    }
    if (!ok && why) *why = error;
    // A partial member must not be left behind looking complete: the target is cut to length 0 and
    // the result becomes 0. The empty file itself remains for the caller to delete.
    if (!ok) {
        if (ftruncate(fd, 0) != 0) {
        }
        total = 0;
    }
    close(fd);
    if (hadTarget && !(before.st_mode & 0200)) chmod(target.c_str(), before.st_mode & 07777);
    return total;
}

// The first pass applies the ignore list; the second runs only if that left nothing and a list was
// given, and takes every non-empty item. ignoreDropped is only ever set to true here, so the
// caller must clear it first. Names without a dot are never ignored.
std::vector<ArchiveCandidate> filterArchiveItems(const ArchiveFile& file,
                                                 const std::vector<std::string>& ignoreList,
                                                 bool& ignoreDropped) {
    std::vector<ArchiveCandidate> out;
    for (int pass = 0; pass < 2 && out.empty(); pass++) {
        const bool useIgnore = pass == 0 && !ignoreList.empty();
        if (pass == 1) {
            if (ignoreList.empty()) break;
            ignoreDropped = true;
        }
        for (int i = 0; i < file.itemCount(); i++) {
            const ArchiveItem& item = file.items[size_t(i)];
            if (item.size == 0) continue;
            const size_t dot = item.name.rfind('.');
            bool ignored = false;
            if (useIgnore && dot != std::string::npos) {
                const std::string ext = lowerText(item.name.substr(dot + 1));
                for (const std::string& pattern : ignoreList) {
                    // A star makes the pattern a prefix: "ht*" compares the first two characters
                    // and so matches both "htm" and "html". Without a star the whole extension
                    // must be equal.
                    const size_t star = pattern.find('*');
                    if (star != std::string::npos
                            ? ext.compare(0, star, lowerText(pattern.substr(0, star))) == 0
                            : ext == lowerText(pattern))
                        ignored = true;
                }
            }
            if (!ignored) out.push_back({item.name, i});
        }
    }
    // Strip folders every candidate shares.
    while (!out.empty()) {
        const std::string& first = out[0].name;
        const size_t a = first.find('\\'), b = first.find('/');
        if (a == std::string::npos && b == std::string::npos) break;
        const size_t cut = (a == std::string::npos   ? b
                            : b == std::string::npos ? a
                                                     : std::max(a, b)) +
                           1;
        // This has to be a copy: first refers to out[0].name, which the erase loop below changes
        // before it reaches the other candidates.
        const std::string prefix = first.substr(0, cut);
        bool all = true;
        for (const auto& c : out)
            all = all && c.name.compare(0, prefix.size(), prefix) == 0;
        if (!all) break;
        for (auto& c : out)
            c.name.erase(0, prefix.size());
    }
    // Equal names, possible when an archive holds duplicates, stay in archive order. The index
    // travels with the name, so it still points into file.items after sorting.
    std::stable_sort(out.begin(), out.end(),
                     [](const ArchiveCandidate& x, const ArchiveCandidate& y) {
                         return x.name != y.name ? x.name < y.name : x.index < y.index;
                     });
    return out;
}

namespace {
bool warn(const std::string& text, const std::string& caption, bool okCancel) {
    if (archiveWarningBox) return archiveWarningBox(text, caption, okCancel);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return true;
}

void reportArchiveError(const std::string& text) {
    warn(text, "Error", false);
}
} // namespace

// Returns an index into file.items, not a position in the candidate list; -1 stands for nothing to
// choose, a refused warning or a cancelled choice.
int pickArchiveItem(const std::vector<std::string>& ignoreList, ArchiveFile& file,
                    bool autoChooseSingle) {
    file.userChose = false;
    bool dropped = false;
    const auto candidates = filterArchiveItems(file, ignoreList, dropped);
    // This comes before the test of dropped, because an archive with no usable member at all sets
    // dropped too, and the wrong-type question would make no sense for it.
    if (candidates.empty()) {
        warn("The archive is either empty or encrypted.", "Nothing to load!", false);
        return -1;
    }
    if (dropped) {
        const std::string& shown = file.displayName().empty() ? file.path() : file.displayName();
        if (!warn("The archive appears to only contain the wrong type of files.\n\n(in \"" +
                      boundedDisplayText(shown, kMaxNameBytes) + "\")",
                  "Warning", true))
            return -1;
    }
    // After the wrong-type warning even a lone candidate goes to the chooser, if there is one,
    // instead of being taken at once.
    if (candidates.size() == 1 && autoChooseSingle && !dropped) return candidates[0].index;
    int result =
        archiveMemberChooser ? archiveMemberChooser(file, candidates) : candidates[0].index;
    if (result < -1 || result >= file.itemCount()) result = -1;
    // Only a choice the user made can be made again: without a chooser the outer levels
    // would be offered again and again.
    file.userChose = archiveMemberChooser && result != -1;
    return result;
}

// Each turn of the outer loop starts again from the original path. If the user picks b.zip in
// a.zip and then cancels inside it, display is "a.zip|b.zip" and anyChose is set, so a.zip is
// offered again. Cancelling in a.zip itself leaves no '|' in display and returns false.
bool openArchivedFile(const std::string& path, std::string& display, std::string& file,
                      const std::string& tag, const std::vector<std::string>& ignoreList) {
    for (;;) {
        const size_t bar = path.find('|');
        display = file = path.substr(0, bar);
        std::string rest = bar == std::string::npos ? std::string() : path.substr(bar + 1);
        bool haveNames = bar != std::string::npos;
        bool anyChose = false;
        auto current = std::make_unique<ArchiveFile>(file, display);
        int levels = 0;
        while (current->isArchive()) {
            const std::string shown = boundedDisplayText(display, kMaxNameBytes);
            if (current->itemCount() == 0 && !current->readError.empty()) {
                reportArchiveError("Cannot read the archive \"" + shown +
                                   "\": " + current->readError + ".");
                // The level holding it may be a temporary file of ours.
                if (isInPrivateTempFolder(file)) deleteTempFile(file);
                current.reset();
                break;
            }
            // The outermost archive counts as level 1, so the seventeenth one is refused. This
            // also ends the descent into an archive that keeps yielding further archives.
            if (++levels > kMaxArchiveLevels) {
                reportArchiveError("The archive \"" + shown +
                                   "\" holds archives nested more than " +
                                   std::to_string(kMaxArchiveLevels) + " deep.");
                // The level holding it may be a temporary file of ours.
                if (isInPrivateTempFolder(file)) deleteTempFile(file);
                current.reset();
                break;
            }
            int index = -1;
            // For "a.zip|b.zip|c.gba" rest starts as "b.zip|c.gba"; the first level takes "b.zip"
            // and leaves "c.gba", the second takes that and clears haveNames. Deeper levels, if
            // there are any, are then chosen as if no name had been given.
            if (haveNames) {
                const size_t next = rest.find('|');
                const std::string want = rest.substr(0, next);
                rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
                haveNames = next != std::string::npos;
                for (int i = 0; i < current->itemCount() && index < 0; i++)
                    if (current->itemSize(i) != 0 && equalNoCase(current->itemName(i), want))
                        index = i;
                // Names after a missing one belong to another archive and are dropped. Passing
                // false lets an installed chooser ask even about a single candidate, since it is
                // not the member that was named.
                if (index < 0) {
                    haveNames = false;
                    index = pickArchiveItem(ignoreList, *current, false);
                }
            } else {
                index = pickArchiveItem(ignoreList, *current, true);
            }
            anyChose = anyChose || current->userChose;
            // Stays empty both when the choice was cancelled and when extraction failed; only a
            // failure gives a message.
            std::string nextFile;
            if (index >= 0) {
                const TempFileRecord temp =
                    createTempFile(tag, tempExtensionFor(current->itemName(index)));
                std::string why = "no temporary file could be made";
                if (!temp.path.empty()) {
                    if (current->extractArchiveItemToFile(index, temp.path, &why) == 0)
                        deleteTempFile(temp.path);
                    else
                        nextFile = temp.path;
                }
                if (nextFile.empty())
                    reportArchiveError("Cannot extract \"" +
                                       boundedDisplayText(current->itemName(index), kMaxNameBytes) +
                                       "\" from \"" + shown + "\": " + why + ".");
            }
            // The previous level's temporary file (never the outermost, which is not recorded).
            if (isInPrivateTempFolder(file)) deleteTempFile(file);
            if (nextFile.empty()) {
                current.reset();
                display += "|";
                break;
            }
            file = nextFile;
            display += "|" + current->itemName(index);
            if (display.size() > 2047) display.resize(2047);
            current = std::make_unique<ArchiveFile>(file, display);
        }
        // The inner loop ends normally at a file that is no archive, which has one item. A null
        // current means a level failed or was cancelled, and no items means that the file could
        // not be read.
        if (current && current->itemCount() > 0) return true;
        if (!display.empty() && display.back() == '|') display.pop_back();
        if (display.find('|') != std::string::npos && anyChose) continue;
        return false;
    }
}

const std::vector<std::string>& romArchiveIgnoreList() {
    // No entry has a star, so each matches a whole extension only; "htm" does not cover "html",
    // which needs its own entry.
    static const std::vector<std::string> list = {
        // not saved: constant
        "zuf", "sgm", "clt", "dat", "gbs", "gcf", "spc",  "xpc", "pal",   "act",
        "dmp", "avi", "ini", "txt", "nfo", "htm", "html", "jpg", "jpeg",  "png",
        "bmp", "gif", "mp3", "wav", "lnk", "exe", "bat",  "sav", "luasav"};
    return list;
}
