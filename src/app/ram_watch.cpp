/*
 * Keeps the list of watched addresses, reads and writes it as a text file, and tells the window
 * which rows to redraw when a value moves. Entries enter the list through addWatchEntry, which
 * takes a first reading and marks the list as modified; loading code therefore clears that mark
 * after its last append. Loading, saving and clearing share the current file path and the modified
 * flag, and clearing asks about unsaved changes before it touches the list. The code works with
 * the window closed or no prompts installed: redraws are skipped and questions get a default
 * answer.
 */
#include "app/ram_watch.h"

#include <algorithm>
#include <cstdio>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "app/preferences.h"
#include "app/ram_search.h"
#include "app/screen_messages.h"
#include "services/shell_services.h"

std::vector<WatchEntry> watchEntries;
bool watchesModified = false;
// Empty while the list belongs to no file; writeWatchList then goes through saveWatchesAs to get a
// path.
std::string watchFilePath;
RamWatchView* ramWatchView = nullptr;
RamWatchPrompts* ramWatchPrompts = nullptr;

namespace {

// A separator's 'S' falls through to 1 byte.
int valueBytes(char size) {
    return size == 'd' ? 4 : size == 'w' ? 2 : 1;
}

u32 readWatchValue(const WatchEntry& e) {
    // A separator reads its byte at address 0.
    return readEmulatedValue(e.address, valueBytes(e.size));
}

// In the fallback the text goes through "%s" because it may hold a file path, and a percent sign
// there would otherwise be taken as a format.
void showWatchError(const std::string& text, const std::string& title) {
    silenceSoundBuffer();
    if (ramWatchPrompts)
        ramWatchPrompts->showError(text, title);
    else
        showErrorBox(0, "%s", text.c_str());
}

void listChanged() {
    if (!ramWatchView) return;
    ramWatchView->setItemCount(int(watchEntries.size()));
    ramWatchView->updateCommandStates();
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly n hexadecimal digits at pos.
bool readHexField(const std::string& line, size_t& pos, size_t n, u32& value) {
    if (line.size() < pos + n) return false;
    value = 0;
    for (size_t i = 0; i < n; i++) {
        const char c = line[pos + i];
        if (!isHex(c)) return false;
        // Setting bit 0x20 turns an upper-case letter into lower case, so 'B' and 'b' both give
        // 11. "1B" builds 1, then 1 << 4 | 11 = 27.
        value = value << 4 | u32(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    pos += n;
    return true;
}

bool expectTab(const std::string& line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '\t') return false;
    pos++;
    return true;
}

// Accepts one line in the layout formatWatchFile writes, and fills e only when the whole line is
// good. The index must be five hexadecimal digits but is then dropped: the order of the lines
// decides the order of the list.
bool parseWatchLine(std::string line, WatchEntry& e) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t pos = 0;
    u32 index, address;
    if (!readHexField(line, pos, 5, index) || !expectTab(line, pos)) return false;
    if (!readHexField(line, pos, 8, address) || !expectTab(line, pos)) return false;
    // The next four characters are size, tab, format, tab; this check lets them be read by
    // position.
    if (pos + 4 > line.size()) return false;
    const char size = line[pos], format = line[pos + 2];
    if (line[pos + 1] != '\t' || line[pos + 3] != '\t') return false;
    pos += 4;
    const bool separator = size == 'S' || format == 'S';
    // A separator carries 'S' in both columns; a line with it in just one is refused.
    if (separator && (size != 'S' || format != 'S')) return false;
    if (!separator && (std::string("bwd").find(size) == std::string::npos ||
                       std::string("suh").find(format) == std::string::npos))
        return false;
    // The number is checked but not stored. At most ten digits are taken, so an eleventh stands
    // where a tab is due and the line fails. The line may also end right after the digits, which
    // leaves the notes empty.
    const size_t flagStart = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && pos - flagStart < 10)
        pos++;
    if (pos == flagStart) return false;
    std::string notes;
    if (pos < line.size()) {
        if (line[pos] != '\t') return false;
        // The notes are the text after the line's last tab.
        notes = line.substr(line.rfind('\t') + 1);
    }
    if (notes.size() > size_t(kMaxWatchFileNotes)) return false;
    e = WatchEntry{};
    e.address = address;
    e.size = size;
    e.format = format;
    e.notes = notes;
    return true;
}

// Without this, notes "A<tab>B" would come back as "B", since parseWatchLine keeps what follows
// the last tab. Each character is replaced by one space, so the length stays the same.
std::string cleanNotes(std::string notes) {
    // A tab or a line break would split the watch's line in the file.
    for (char& c : notes)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return notes;
}

bool writeWatchFileTo(const std::string& path) {
    if (fileSystem().writeFile(path, formatWatchFile(watchEntries))) return true;
    showWatchError(formatTextF("Could not write the watch list \"%s\".", path.c_str()), "ERROR");
    return false;
}

// Reads and checks a file; the box names what went wrong.
bool readWatchFile(const std::string& path, std::vector<WatchEntry>& entries, std::string& error) {
    std::string contents;
    if (!fileSystem().readFile(path, contents)) {
        error = "Error opening file.";
        return false;
    }
    if (!parseWatchFile(contents, entries)) {
        error = formatTextF("The watch list \"%s\" is damaged and was not loaded.", path.c_str());
        return false;
    }
    return true;
}

// Stops at the first entry that finds the list full. Each append sets watchesModified, so the
// caller has to set the flag again afterwards.
void appendLoaded(const std::vector<WatchEntry>& entries) {
    for (const WatchEntry& e : entries)
        if (!addWatchEntry(e)) break;
}

} // namespace

// A full list returns false with nothing changed. The value read here is what refreshWatchValues
// later compares with, so a new row counts as changed only once its memory moves.
bool addWatchEntry(const WatchEntry& entry) {
    if (watchEntries.size() >= size_t(kMaxWatches)) return false;
    WatchEntry e = entry;
    e.byteSwapped = 0;
    e.value = readWatchValue(e);
    watchEntries.push_back(e);
    if (ramWatchView) ramWatchView->setItemCount(int(watchEntries.size()));
    watchesModified = true;
    return true;
}

// Separators may repeat. For a watch, address, size and format must all match to count as a
// duplicate, so one address can be listed both signed and hexadecimal. A duplicate brings the
// window forward.
bool isNewWatch(const WatchEntry& entry) {
    if (entry.size == 'S') return true;
    for (const WatchEntry& e : watchEntries)
        if (e.address == entry.address && e.size == entry.size && e.format == entry.format) {
            if (ramWatchView) ramWatchView->bringToFront();
            return false;
        }
    return true;
}

bool addWatchWithPrompt(const WatchEntry& entry) {
    if (!isNewWatch(entry)) return false;
    silenceSoundBuffer();
    std::string notes;
    // With no prompts installed nobody can give notes, which counts as a cancel and adds nothing.
    if (!ramWatchPrompts || !ramWatchPrompts->askNotes(notes)) return false;
    WatchEntry e = entry;
    e.notes = notes.substr(0, kMaxWatchNotes);
    return addWatchEntry(e);
}

void removeWatchEntry(int index) {
    if (index < 0 || size_t(index) >= watchEntries.size()) return;
    watchEntries.erase(watchEntries.begin() + index);
    watchesModified = true;
    if (ramWatchView) ramWatchView->setItemCount(int(watchEntries.size()));
}

// Returns the row where the entry now stands, which is the old index when the move would leave the
// list, so the caller can keep it selected.
int moveWatchEntry(int index, int delta) {
    const int to = index + delta;
    if (index < 0 || size_t(index) >= watchEntries.size() || to < 0 ||
        size_t(to) >= watchEntries.size())
        return index;
    std::swap(watchEntries[size_t(index)], watchEntries[size_t(to)]);
    watchesModified = true;
    if (ramWatchView) ramWatchView->setItemCount(int(watchEntries.size()));
    return to;
}

void appendWatchSeparator() {
    WatchEntry e;
    e.address = 0;
    e.size = e.format = 'S';
    e.notes = std::string(28, '-');
    addWatchEntry(e);
}

// True means the caller may go on and discard the list. With no prompts the answer is No, so
// changes are dropped without a question. After Yes, a failed write or a cancelled path choice
// gives false, and the list stays.
bool askSaveWatchChanges() {
    if (!watchesModified) return true;
    silenceSoundBuffer();
    const SaveChangesAnswer answer =
        ramWatchPrompts ? ramWatchPrompts->askSaveChanges() : SaveChangesAnswer::No;
    if (answer == SaveChangesAnswer::Cancel) return false;
    if (answer == SaveChangesAnswer::Yes) return writeWatchList() && !watchesModified;
    return true;
}

bool clearWatchList() {
    if (!askSaveWatchChanges()) return false;
    watchEntries.clear();
    listChanged();
    watchesModified = false;
    watchFilePath.clear();
    return true;
}

bool loadWatchFile(bool clearFirst, const std::string& path) {
    std::vector<WatchEntry> entries;
    std::string error;
    if (!readWatchFile(path, entries, error)) {
        showWatchError(error, "ERROR");
        return false;
    }
    // The file is read and checked before the clearing, so a damaged one leaves the current list
    // as it was.
    if (clearFirst && !clearWatchList()) return false;
    // Taken before the append, because it decides who owns the result: a list that was empty now
    // equals the file and takes its path, while a joined one does not.
    const bool wasEmpty = watchEntries.empty();
    appendLoaded(entries);
    pushRecentWatchFile(path);
    if (wasEmpty) {
        watchFilePath = path;
        watchesModified = false;
    } else {
        // The joined list is in no file yet: the current file stays and Save asks.
        watchesModified = true;
    }
    listChanged();
    return true;
}

bool writeWatchList() {
    if (!watchesModified) return true;
    if (watchFilePath.empty()) return saveWatchesAs();
    if (!writeWatchFileTo(watchFilePath)) return false;
    watchesModified = false;
    return true;
}

bool saveWatchesAs() {
    const std::string path =
        ramWatchPrompts ? ramWatchPrompts->askSavePath(proposedWatchFilePath()) : std::string();
    // An empty path stands for a cancelled choice; the current file and the modified flag stay as
    // they were.
    if (path.empty()) return false;
    if (!writeWatchFileTo(path)) return false;
    watchFilePath = path;
    pushRecentWatchFile(path);
    watchesModified = false;
    return true;
}

void openRecentWatchFile(int slot) {
    if (!clearWatchList()) return;
    auto& recent = appCore.recentWatchFiles;
    if (slot < 0 || slot >= kRecentWatchFiles || size_t(slot) >= recent.size() ||
        recent[size_t(slot)].empty())
        return;
    // Moves the chosen file to the front, so the code below can take it from there, and can drop
    // it from there if it fails to load.
    if (slot != 0) pushRecentWatchFile(recent[size_t(slot)]);
    const std::string path = recent.front();
    std::vector<WatchEntry> entries;
    std::string error;
    if (!readWatchFile(path, entries, error)) {
        silenceSoundBuffer();
        const bool drop = ramWatchPrompts ? ramWatchPrompts->askOkCancel(error, "ERROR")
                                          : (showWatchError(error, "ERROR"), false);
        if (drop) {
            recent.erase(recent.begin());
            if (ramWatchView) ramWatchView->rebuildRecentMenu();
        }
        return;
    }
    appendLoaded(entries);
    watchFilePath = path;
    watchesModified = false;
    listChanged();
}

// A known path moves to the front and the ones before it shift down: A, B, C with C pushed becomes
// C, A, B. A new path goes in front, and the last one falls off when the menu is full.
void pushRecentWatchFile(const std::string& path) {
    auto& recent = appCore.recentWatchFiles;
    const auto same = [&](const std::string& other) {
        return other.compare(0, 1024, path, 0, 1024) == 0;
    };
    const auto it = std::find_if(recent.begin(), recent.end(), same);
    if (it != recent.end()) {
        std::rotate(recent.begin(), it, it + 1);
    } else {
        recent.insert(recent.begin(), path.substr(0, 1023));
        if (recent.size() > size_t(kRecentWatchFiles)) recent.resize(kRecentWatchFiles);
    }
    if (ramWatchView) ramWatchView->rebuildRecentMenu();
}

// Slots without a path are written as empty text, so a path stored there earlier does not come
// back. The names count from 1.
void storeRecentWatchPaths() {
    const auto& recent = appCore.recentWatchFiles;
    for (int i = 0; i < kRecentWatchFiles; i++)
        writeTextPreference("recentWatch" + std::to_string(i + 1),
                            size_t(i) < recent.size() ? recent[size_t(i)] : std::string());
}

// Every entry's value is updated, also for rows scrolled out of view, but only visible rows are
// redrawn. With the window closed the stored values stay as they are.
void refreshWatchValues() {
    if (!ramWatchView) return;
    std::vector<bool> changed(watchEntries.size(), false);
    for (size_t i = 0; i < watchEntries.size(); i++) {
        const u32 v = readWatchValue(watchEntries[i]);
        if (v == watchEntries[i].value) continue;
        watchEntries[i].value = v;
        changed[i] = true;
    }
    int top = 0, count = 0;
    ramWatchView->visibleRows(top, count);
    const int end = std::min(top + count, int(watchEntries.size()));
    for (int i = std::max(top, 0); i < end; i++) {
        if (!changed[size_t(i)]) continue;
        // Neighbouring changed rows are joined into one redraw: changed rows 2, 3, 4 and 7 give
        // the calls (2, 4) and (7, 7).
        int last = i;
        while (last + 1 < end && changed[size_t(last + 1)])
            last++;
        ramWatchView->redrawRows(i, last);
        i = last;
    }
}

// ---- The file format

std::string formatWatchFile(const std::vector<WatchEntry>& entries) {
    std::string text = "\n" + std::to_string(entries.size()) + "\n";
    // Holds the fixed columns only; the notes are appended separately because they may be longer
    // than this buffer.
    char line[64];
    for (size_t i = 0; i < entries.size(); i++) {
        const WatchEntry& e = entries[i];
        std::snprintf(line, sizeof line, "%05X\t%08X\t%c\t%c\t%d\t", unsigned(i), e.address, e.size,
                      e.format, int(e.byteSwapped));
        text += line;
        text += cleanNotes(e.notes);
        text += '\n';
    }
    return text;
}

// Builds the list aside and hands it over only when every line read was good; on failure entries
// is left empty.
bool parseWatchFile(const std::string& contents, std::vector<WatchEntry>& entries) {
    entries.clear();
    size_t pos = 0;
    const auto nextLine = [&](std::string& line) {
        if (pos >= contents.size()) return false;
        const size_t end = contents.find('\n', pos);
        line = contents.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? contents.size() : end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line)) return false; // the first line is ignored, but must be there
    if (!nextLine(line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Seven digits at most keep the number within the range of stol, which would throw on a larger
    // one.
    if (line.empty() || line.size() > 7 ||
        line.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long count = std::stol(line);
    std::vector<WatchEntry> read;
    // The count is an upper limit: later lines are ignored, and a file that ends early is still
    // accepted. Blank lines are skipped without being counted, which is why i advances in the
    // body.
    for (long i = 0; i < count && nextLine(line);) {
        if (line.empty() || line == "\r") continue;
        WatchEntry e;
        if (!parseWatchLine(line, e)) return false;
        // Lines beyond the list's capacity are dropped, yet they are still checked, so a bad one
        // fails the file.
        if (read.size() < size_t(kMaxWatches)) read.push_back(e);
        i++;
    }
    entries = std::move(read);
    return true;
}

std::string proposedWatchFilePath() {
    const std::string& rom = appCore.loadedRomFileName;
    // A '|' ends a folder part just as a slash does, so "games.zip|demo.gba" proposes "demo.wch".
    // The extension is cut after this, so a dot in a folder name does no harm.
    std::string base = rom.substr(
        rom.find_last_of("\\/|") == std::string::npos ? 0 : rom.find_last_of("\\/|") + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    if (base.empty()) base = "default";
    return joinPath(getConfiguredDirectory("watchDir"), base + ".wch");
}

// ---- What the window shows

std::string watchValueText(const WatchEntry& e) {
    char text[16];
    if (e.format == 's') {
        // The stored value is zero-extended, so it is narrowed to its own size first to get the
        // sign: FFFF as 'w' shows -1, but as 'd' 65535.
        const s32 v = e.size == 'd'   ? s32(e.value)
                      : e.size == 'w' ? s32(s16(e.value))
                                      : s32(s8(e.value));
        std::snprintf(text, sizeof text, "%d", v);
    } else if (e.format == 'u') {
        std::snprintf(text, sizeof text, "%u", e.value);
    } else if (e.size == 'd') {
        std::snprintf(text, sizeof text, "%08X", e.value);
    } else if (e.size == 'w') {
        std::snprintf(text, sizeof text, "%04X", e.value & 0xFFFF);
    } else {
        std::snprintf(text, sizeof text, "%02X", e.value & 0xFF);
    }
    return text;
}

RamWatchCommandStates ramWatchCommandStates(int selected) {
    const bool room = watchEntries.size() < size_t(kMaxWatches);
    // The values follow the field order of the struct. A full list turns off the first and the
    // fourth, the two that need room.
    return {room,          selected == 1, selected >= 1, selected == 1 && room,
            selected == 1, selected == 1};
}

void ramWatchPlacement(int mainLeft, int mainTop, int mainWidth, int windowWidth, int screenWidth,
                       int& x, int& y) {
    if (appCore.watchSaveWindowPos) {
        x = appCore.watchWindowX;
        y = appCore.watchWindowY;
        return;
    }
    y = mainTop;
    // Tries the right side, then the left, then lines up with the main window. A main window at
    // 100, 480 wide, with a 300 wide tool on a 1024 screen ends at 880, so x is 580; at 500 the
    // right side fails and x is 200.
    if (mainLeft + mainWidth + windowWidth < screenWidth)
        x = mainLeft + mainWidth;
    else if (mainLeft - windowWidth > 0)
        x = mainLeft - windowWidth;
    else
        x = mainLeft;
}

// ---- The watch editor

bool parseWatchAddress(const std::string& text, u32& address) {
    std::string t = text.substr(0, 1023);
    if (t.size() > 8) t = t.substr(t.size() - 9);
    // A letter O typed for a zero is accepted: "O3OO1234" reads as 03001234.
    for (char& c : t)
        if (c == 'o' || c == 'O') c = '0';
    unsigned int value = 0;
    if (std::sscanf(t.c_str(), "%8X", &value) != 1) return false;
    // A top byte of FF is removed, so FF001234 becomes 001234.
    address = (value >> 24) == 0xFF ? value & 0xFFFFFF : value;
    return true;
}

// An index outside the list means a new watch. All checks come before the erase, so a refused edit
// leaves the old entry in place. An accepted edit is removed and added again, which moves it to
// the end of the list.
WatchEditResult applyWatchEdit(int index, char size, char format, const std::string& addressText,
                               const std::string& notes) {
    watchesModified = true;
    WatchEditResult result;
    const bool sizeOk = size == 'b' || size == 'w' || size == 'd';
    const bool formatOk = format == 's' || format == 'u' || format == 'h';
    if (!sizeOk || !formatOk) {
        result.errorText = "Error:";
        if (!sizeOk) result.errorText += " Size must be specified.";
        if (!formatOk) result.errorText += " Type must be specified.";
        result.errorTitle = "ERROR";
        return result;
    }
    u32 address = 0;
    if (!parseWatchAddress(addressText, address) || !mapEmulatedAddress(address)) {
        result.errorText = "Invalid Address";
        result.errorTitle = "ERROR";
        return result;
    }
    WatchEntry e;
    e.address = address;
    e.size = size;
    e.format = format;
    e.notes = notes.substr(0, kMaxWatchNotes);
    if (index >= 0 && size_t(index) < watchEntries.size())
        watchEntries.erase(watchEntries.begin() + index);
    // Room was made above when editing, so only a new watch can find the list full.
    addWatchEntry(e);
    if (ramWatchView) ramWatchView->setItemCount(int(watchEntries.size()));
    result.ok = true;
    return result;
}

// Drops the entries without asking to save. The installed prompts and the recent files are kept.
void resetRamWatch() {
    watchEntries.clear();
    watchesModified = false;
    watchFilePath.clear();
    ramWatchView = nullptr;
}
