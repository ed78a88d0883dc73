#pragma once
// What the cheat dialogs decide, without a toolkit: the rows of the GBA and Game Boy cheat
// lists and what their buttons do, the code-entry dialogs' splitting of pasted text into
// codes, the Add cheat dialogs' parsing of address, size, format and value, the cheat
// search over the search engine's memory blocks, and the games of a multi-game SharkPort
// code file. The wx dialogs (CheatList, CheatEntry, AddCheat, CheatSearch, CodeFileChooser)
// only show and collect this.

#include <string>
#include <vector>

#include "gba/types.h"

// ---- Splitting text into pieces

// Pieces of a text between runs of delimiter characters; runs give no empty pieces.
class StringTokenizer {
public:
    StringTokenizer(const std::string& text, const std::string& delimiters);
    // The next piece, valid until the next call; null when none is left.
    const char* nextToken();

private:
    std::string token_, delimiters_, rest_;
};

// The longest start of text that fits maxBytes without cutting a UTF-8 character.
std::string cutCheatText(const std::string& text, size_t maxBytes);
// What an entry's 32-byte description field holds of a typed description.
std::string cheatDescription(const std::string& text);

// ---- Code entry

enum CheatEntryKind {
    CHEAT_ENTRY_RAW = 0,       // GBA "XXXXXXXX:YY...", "Add cheat code"
    CHEAT_ENTRY_GAMESHARK = 1, // GBA GameShark Advance / Action Replay
    CHEAT_ENTRY_CODEBREAKER = 2,
    CHEAT_ENTRY_GB_GAME_GENIE = 3,
    CHEAT_ENTRY_GB_GAMESHARK = 4,
};

// The window title of a code-entry dialog.
std::string cheatEntryTitle(int kind);
// OK of a code-entry dialog: every piece of the code text (split at blanks, tabs and line
// ends) becomes a code with the description. GBA pieces are upper-cased first; the two
// device kinds pair up codes typed as two halves. A bad code is reported by its adder and
// the next piece goes on; a half still waiting at the end is dropped.
void addCheatCodes(int kind, const std::string& codes, const std::string& description);

// ---- Cheat lists

struct CheatListRow {
    std::string code, description; // fit for the window
    bool enabled;
    int index; // in the table
};
std::vector<CheatListRow> gbaCheatListRows();
std::vector<CheatListRow> gbCheatListRows();
// The text of the Status column.
const char* cheatStatusText(bool enabled);

// A row's check box clicked: the entry follows it.
void setGbaCheatEnabled(int index, bool enabled);
void setGbCheatEnabled(int index, bool enabled);
// "&Enable/Dis." and "&Remove" of the GBA list act on every selected entry; those of the Game
// Boy list on the one at the selection mark. Indices outside the table are ignored.
void toggleGbaCheats(const std::vector<int>& selected);
void removeGbaCheats(std::vector<int> selected, bool restore);
void removeAllGbaCheatsFromList(bool restore);
void toggleGbCheat(int index);
void removeGbCheatAt(int index);
void removeAllGbCheatsFromList();
// "Restore &previous values" ("cheatsRestore").
bool readCheatsRestore();
void writeCheatsRestore(bool restore);

// ---- Add cheat

enum CheatValueSize { CHEAT_SIZE_8 = 0, CHEAT_SIZE_16 = 1, CHEAT_SIZE_32 = 2 };
enum CheatNumberFormat { CHEAT_SIGNED = 0, CHEAT_UNSIGNED = 1, CHEAT_HEX = 2 };

struct AddCheatForm {
    std::string address; // GBA: typed or given; Game Boy: shown only
    std::string value;
    std::string description;
    int size = CHEAT_SIZE_8;
    int format = CHEAT_HEX;
    bool addressGiven = false; // the box and the radios are fixed
};

// The form for an opener's address (GBA: 0 none), with the stored size and format.
AddCheatForm initialAddGbaCheatForm(u32 address);
// bankAddress: the bank in the upper 16 bits, the address in the lower.
AddCheatForm initialAddGbCheatForm(u32 bankAddress, bool addressGiven);
// A radio clicked: the choice and its key, written at once.
void chooseAddCheatSize(AddCheatForm& form, bool gb, int size);
void chooseAddCheatFormat(AddCheatForm& form, bool gb, int format);
// A number typed in a format ("%d", "%u" or "%x"); false when the text holds no number
// (blank text included).
bool parseCheatNumber(const std::string& text, int format, u32& value);
// OK: true when the cheat was added (the dialog closes); otherwise the message was shown
// and nothing was added.
bool addGbaCheatFromForm(const AddCheatForm& form);
// The Game Boy codes (one per byte) a value gives, "TTVVLLHH"; empty with the message
// shown when the value is empty, does not parse or does not fit the size.
std::vector<std::string> buildGbCheatCodes(const AddCheatForm& form, u32 bankAddress);
bool addGbCheatFromForm(const AddCheatForm& form, u32 bankAddress);

// ---- Cheat search

// The search's blocks for the running machine, each with its snapshot and bitmap; false
// (nothing set up) when no game of that machine runs.
bool setUpGbaCheatSearchBlocks();
bool setUpGbCheatSearchBlocks();
// After a reload that kept the search: the blocks follow the machine's new buffers. False
// when the search does not hold that machine's blocks.
bool bindGbaCheatSearchBlocks();
bool bindGbCheatSearchBlocks();
// At every ROM open: the kept search is rebound; a change of machine closes the search
// windows (through the hook, set by the window).
void cheatSearchAfterRomOpen(int previousKind, bool keepSession);
extern void (*closeCheatSearchWindows)();

constexpr u32 kMaxListedSearchResults = 4000;

struct CheatSearchForm {
    int searchType = 0; // 0 old value, 1 the entered value; 2 (Game Boy) none checked
    int size = CHEAT_SIZE_8;
    int compare = 0; // SearchCompare
    int format = CHEAT_HEX;
    bool updates = false;
    std::string value;
};
// The dialog's choices from their keys ("cheats..." or "gbCheats...").
CheatSearchForm readCheatSearchForm(bool gb);
void writeCheatSearchForm(const CheatSearchForm& form, bool gb);

struct CheatSearchResult {
    u32 itemData; // GBA: the address; Game Boy: address | bank << 16
    std::string address, oldValue, newValue;
};
bool cheatSearchHasBlocks();
// "&Start": blocks set up when there are none, then every location a candidate again.
bool startCheatSearch(bool gb);
// The candidates listed; with messages, too many (57) or none (125) are reported. Empty
// past kMaxListedSearchResults.
std::vector<CheatSearchResult> listCheatSearchResults(const CheatSearchForm& form, bool gb,
                                                      bool withMessages);
// "S&earch": the filter, the listing, the snapshot update; a search that leaves nothing
// starts again. False when nothing was searched: no game of that machine runs, or the
// value box holds no number (58).
bool runCheatSearch(const CheatSearchForm& form, bool gb, std::vector<CheatSearchResult>& rows);

// ---- Code file game chooser

// The game names of a SharkPort code file, in file order, fit for the window (names cut to
// 1023 bytes). Every length, count and line block is checked against the file; reading
// stops at the first game that does not fit, whose name is not listed. False when the file
// does not open or is not a SharkPort file.
bool readCodeFileGames(const std::string& path, std::vector<std::string>& names);
