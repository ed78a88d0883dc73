#pragma once
// Games and movies given inside archives, also nested ones: any file opens as an
// ArchiveFile (a plain file is an archive of one item), a member is chosen by name or by the
// user and extracted into the private temporary folder, and the temporary files are listed
// in a record file there so those a crash left behind go at the next start. Paths into
// archives are written archive|member|member.

#include <cstdint>
#include <string>
#include <vector>

#include "app/private_temp.h"

// One archive format: found by its start signature (at an offset), or, for formats without
// one, by extension. The list's order decides between formats.
struct ArchiveFormatEntry {
    std::string name;
    std::vector<std::string> extensions;
    std::string signature; // empty: found by extension only
    int signatureOffset = 0;
    bool singleStream = false; // a compressed stream of one file (gzip, bzip2, xz)
};
const std::vector<ArchiveFormatEntry>& archiveFormatList();

// Members larger than this are refused: a small archive must not fill the disk.
constexpr uint64_t kArchiveMemberCap = 64ull << 20;

struct ArchiveItem {
    std::string name;  // as shown and matched: valid UTF-8, bounded
    uint32_t size = 0; // 0 for directories, empty and encrypted items
};

class ArchiveFile {
public:
    ArchiveFile(const std::string& path, const std::string& displayName);
    virtual ~ArchiveFile() = default;

    bool isArchive() const { return formatIndex >= 0; }
    int itemCount() const { return int(items.size()); }
    std::string itemName(int i) const {
        return i >= 0 && i < itemCount() ? items[size_t(i)].name : "";
    }
    uint32_t itemSize(int i) const { return i >= 0 && i < itemCount() ? items[size_t(i)].size : 0; }
    std::string formatName() const;
    const std::string& path() const { return path_; }
    const std::string& displayName() const { return displayName_; }
    // Writes item i into target; the bytes written, 0 on failure (also for an empty item or
    // one above the cap). On failure why (when given) says what went wrong.
    uint64_t extractArchiveItemToFile(int index, const std::string& target,
                                      std::string* why = nullptr) const;

    bool userChose = false;
    std::vector<ArchiveItem> items;
    int formatIndex = -1;
    // Why an archive could not be read (empty when it was read to its end); an archive
    // that could not be opened at all has no items.
    std::string readError;

private:
    std::string path_, displayName_;
};

struct ArchiveCandidate {
    std::string name;
    int index = 0;
};
// The items that can be the wanted member: non-empty, not of an ignored extension
// ("ext" or "prefix*"), without their common leading folder, sorted by name. When the list
// ignores every item, ignoreDropped is set and the items are taken without it.
std::vector<ArchiveCandidate> filterArchiveItems(const ArchiveFile& file,
                                                 const std::vector<std::string>& ignoreList,
                                                 bool& ignoreDropped);

// The window lets the user choose: returns the chosen item index or -1. Without one (no
// window) the first candidate is taken.
extern int (*archiveMemberChooser)(const ArchiveFile& file,
                                   const std::vector<ArchiveCandidate>& candidates);
// Warnings of the member choice ("Nothing to load!", the wrong-type question) and the
// errors of reading an archive (caption "Error"). Returns true for OK; null: the text goes
// to standard error and the answer is OK.
extern bool (*archiveWarningBox)(const std::string& text, const std::string& caption,
                                 bool okCancel);

// The chosen item index, or -1.
int pickArchiveItem(const std::vector<std::string>& ignoreList, ArchiveFile& file,
                    bool autoChooseSingle);

// Archives inside archives are followed this deep at most.
constexpr int kMaxArchiveLevels = 16;

// Resolves a logical name: display receives the archive|member name to show and store, file
// the file to load (a temporary file of the tag for a member). False when the chooser was
// cancelled or nothing could be extracted.
bool openArchivedFile(const std::string& path, std::string& display, std::string& file,
                      const std::string& tag, const std::vector<std::string>& ignoreList);

// The ignore lists of the ROM open and of the movie dialogs.
const std::vector<std::string>& romArchiveIgnoreList();
