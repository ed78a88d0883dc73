#pragma once
// The RAM watch: up to 256 emulated addresses, each with a value size, a number format and
// a note, whose values the RAM Watch window shows after every presented frame; lists are
// kept in ".wch" text files with the five most recent offered again. The window shows the
// model through RamWatchView; the questions and file dialogs it asks go through
// RamWatchPrompts, which the window program installs (tests install their own).

#include <string>
#include <vector>

#include "gba/types.h"

struct WatchEntry {
    u32 address = 0;
    char size = 'b';   // 'b', 'w', 'd', or 'S' for a separator row
    char format = 's'; // 's', 'u', 'h', or 'S' for a separator row
    std::string notes;
    u8 byteSwapped = 0; // written to files; always 0 in the list
    u32 value = 0;      // read at the last refresh; 0 when the address does not translate
};

constexpr int kMaxWatches = 256;
constexpr int kRecentWatchFiles = 5;
constexpr int kMaxWatchNotes = 79;       // what the editor and the prompt take
constexpr int kMaxWatchFileNotes = 1023; // a longer note marks a file damaged

extern std::vector<WatchEntry> watchEntries;
extern bool watchesModified; // the list differs from its file
extern std::string watchFilePath;

enum class SaveChangesAnswer { Yes, No, Cancel };

// The RAM Watch window as the model sees it; ramWatchView is null while it is closed.
class RamWatchView {
public:
    virtual ~RamWatchView() = default;
    virtual void setItemCount(int count) = 0;
    virtual void bringToFront() = 0;
    // The rows the list shows: the top row and the number of rows through one past the last
    // fully visible one.
    virtual void visibleRows(int& top, int& count) = 0;
    virtual void redrawRows(int first, int last) = 0;
    virtual void rebuildRecentMenu() = 0;
    virtual void updateCommandStates() = 0;
};
extern RamWatchView* ramWatchView;

// The boxes and dialogs the watch list asks, owned by the RAM Watch window or the main window.
class RamWatchPrompts {
public:
    virtual ~RamWatchPrompts() = default;
    // "Save Changes?" titled "Ram Watch", Yes, No and Cancel.
    virtual SaveChangesAnswer askSaveChanges() = 0;
    // The "Save Watches" file dialog with a proposed path; empty when cancelled.
    virtual std::string askSavePath(const std::string& proposedPath) = 0;
    // The notes prompt ("Enter a name for this RAM address."); false when cancelled.
    virtual bool askNotes(std::string& notes) = 0;
    // An error box with OK.
    virtual void showError(const std::string& text, const std::string& title) = 0;
    // An error box with OK and Cancel; true for OK.
    virtual bool askOkCancel(const std::string& text, const std::string& title) = 0;
};
// Null: nothing is asked (changes are not saved, no path, no notes) and errors go to the
// program's error box.
extern RamWatchPrompts* ramWatchPrompts;

// Appends a copy with its current value; false when 256 watches exist. Marks the list
// modified.
bool addWatchEntry(const WatchEntry& entry);
// False when a watch with the same address, size and format exists (and then brings the
// RAM Watch window to the front); a separator is always new.
bool isNewWatch(const WatchEntry& entry);
// The RAM Search window's single Watch: a new watch asks for its notes; true when the
// list grew.
bool addWatchWithPrompt(const WatchEntry& entry);
void removeWatchEntry(int index);
// Swaps the watch with its neighbour (delta -1 up, +1 down); the watch's new index, or the
// old one when it cannot move.
int moveWatchEntry(int index, int delta);
// A separator row at the end.
void appendWatchSeparator();
// Asks to save a changed list; false on Cancel (and then nothing changed); otherwise empties
// the list and forgets its file.
bool clearWatchList();
// True at once when the list is unchanged; otherwise asks "Save Changes?". False for Cancel,
// and also for Yes when the save failed or its file dialog was cancelled, so that the caller
// (New, Close, Exit) does not go on and lose the list.
bool askSaveWatchChanges();
// Reads a list from a file, replacing the list (clearFirst) or appending to it. A file that
// cannot be read or is damaged is refused with a box and changes nothing.
bool loadWatchFile(bool clearFirst, const std::string& path);
// Save: nothing when unchanged; Save As without a current file; false when it failed.
bool writeWatchList();
bool saveWatchesAs();
void openRecentWatchFile(int slot);
void pushRecentWatchFile(const std::string& path);
// "recentWatch1" to "recentWatch5" from the recent list.
void storeRecentWatchPaths();
// Reads every watch's value; the changed visible rows are redrawn. Nothing while the window
// is closed.
void refreshWatchValues();

// ---- The file format
std::string formatWatchFile(const std::vector<WatchEntry>& entries);
// False for a damaged file (then entries is left empty): a count or field that does not
// parse, a bad size or format code, an overlong note.
bool parseWatchFile(const std::string& contents, std::vector<WatchEntry>& entries);
// The ".wch" name for the loaded ROM in the "watchDir" folder.
std::string proposedWatchFilePath();

// ---- What the window shows
// The "Value" column: by size and format.
std::string watchValueText(const WatchEntry& entry);
struct RamWatchCommandStates {
    bool newWatch, edit, remove, duplicate, move, addCheat;
};
RamWatchCommandStates ramWatchCommandStates(int selectedRows);
// Where the window opens beside the main window (or at the stored position).
void ramWatchPlacement(int mainLeft, int mainTop, int mainWidth, int windowWidth, int screenWidth,
                       int& x, int& y);

// ---- The watch editor
// The address typed in the editor: "o" reads as "0", an address in 0xFF000000 up keeps its
// low 24 bits. False when the text holds no hexadecimal number.
bool parseWatchAddress(const std::string& text, u32& address);
struct WatchEditResult {
    bool ok = false;
    std::string errorText, errorTitle; // the box to show when not ok
};
// The editor's OK: size and format 0 when unchosen; index of the watch edited, or -1 for a
// new one. An edited watch moves to the end of the list. Every OK marks the list modified.
WatchEditResult applyWatchEdit(int index, char size, char format, const std::string& addressText,
                               const std::string& notes);
// Back to the start-up state (tests).
void resetRamWatch();
