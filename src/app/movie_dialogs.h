#pragma once
// What the Record Movie and Play Movie dialogs decide, without a toolkit: the choices a new
// movie starts with and which of them the loaded cartridge allows, what a choice hands to
// the movie engine, the texts that describe a movie file before it is played, and the OK
// steps of both dialogs. The dialogs (MovieCreate, MovieOpen) only show and collect this.

#include <functional>
#include <string>
#include <vector>

#include "app/command_hooks.h"
#include "gba/types.h"
#include "services/movie/movie_engine.h"

// ---- Choices, in the order of the dialogs' radio groups

enum RecordStart { RECORD_FROM_SNAPSHOT = 0, RECORD_FROM_RESET = 1, RECORD_FROM_POWER_ON = 2 };
enum MovieSystem { SYSTEM_GBA = 0, SYSTEM_GBC = 1, SYSTEM_SGB = 2, SYSTEM_GB = 3 };
enum MovieBios { BIOS_NONE = 0, BIOS_EMULATOR = 1, BIOS_FILE = 2, BIOS_FILE_INTRO = 3 };

// Header bytes and the Game Boy hardware setting of a choice.
u8 movieStartFlagsFor(int start);
u8 movieSystemFlagsFor(int system);
int movieEmulatorTypeFor(int system);

// Author (bytes 0-63) and description (64-191), each cut to leave its last byte 0.
void buildMovieMetadata(const std::string& author, const std::string& description,
                        u8 metadata[kMovieMetadataBytes]);
// The texts back out of the metadata, each up to its first 0.
std::string movieMetadataAuthor(const u8 metadata[kMovieMetadataBytes]);
std::string movieMetadataDescription(const u8 metadata[kMovieMetadataBytes]);

// Lets the user pick a GBA BIOS file (stored in appCore.biosFileName); may do nothing.
using BiosChooser = std::function<void()>;

// ---- Record Movie

struct RecordMovieForm {
    int start = RECORD_FROM_POWER_ON;
    int system = SYSTEM_GBA;
    int bios = BIOS_NONE;
    bool systemEnabled[4] = {};
    bool biosEnabled[4] = {};
    std::string path, author, description;
};

// The form for the loaded cartridge: the system it reports, its BIOS, the movie path
// beside the game's other files ("moviesDir", ".zuf").
RecordMovieForm initialRecordMovieForm();
// A click on a record-start radio. From a snapshot the running machine fixes what the
// movie can claim: a GBA game on a real BIOS keeps it (so "Emulator's BIOS" goes), the
// intro is over (so "with intro" goes), a Game Boy game keeps the hardware it runs as.
void chooseRecordStart(RecordMovieForm& form, int start, const BiosChooser& chooseBios);
// A click on a BIOS radio. The GBA BIOS choices need a valid BIOS file (asked for once
// when the stored one is not); without one "This option requires a valid GBA BIOS file."
// shows and the choice stays. False when the choice did not change to bios.
bool chooseRecordBios(RecordMovieForm& form, int bios, const BiosChooser& chooseBios);
// Before OK records: a movie file that exists already is recorded over only when the user
// says Yes to the question (a question without an answer counts as No). No leaves the file
// as it is. True when recording may go on.
bool confirmRecordingOver(const std::string& path, const CommandHooks& hooks);
// OK: the BIOS settings, the Game Boy hardware and the engine's start. True when the movie
// records (the dialog closes); otherwise the error was shown and nothing was started.
bool startRecordingFromForm(const RecordMovieForm& form);

// ---- Play Movie

// The extensions never offered as a movie inside an archive.
const std::vector<std::string>& movieArchiveIgnoreList();

// "hh:mm:ss" (whole hours, at least two digits) of a length in frames at 60 frames a second,
// rounded to the nearest second.
std::string formatMovieLength(u32 frames);

struct PlayMovieView {
    std::string date, length, frames, rerecords, author, description;
    int start = RECORD_FROM_POWER_ON;
    int system = SYSTEM_GB;
    int bios = BIOS_NONE;
    bool showHideSgbBorder = false;
    bool noWriteAccess = false;
    std::string movieRomLine, yourRomLine;
    bool romMismatch = false; // "Your ROM" in red
};
// The dialog's information about a movie file readMovieFileInfo read (result 1), compared
// with the loaded cartridge.
PlayMovieView describeMovieFile(const MovieFileInfo& info);
// The loaded game is the one the movie was made on: same title, header check byte and,
// for a movie made with the BIOS file, the same BIOS.
bool movieRomMatches(const MovieFileInfo& info);

struct PlayMovieForm {
    std::string physicalPath; // the file read (an extracted member for an archive)
    std::string logicalName;  // the name shown
    bool readOnly = true;
    std::string author, description;
    bool pauseAtFrame = false;
    std::string pauseFrameText;
};
// The error text of a failed start, by the engine's result, with the movie's name.
std::string playMovieErrorText(int result, const std::string& logicalName);
// OK: the BIOS a movie needs, the engine's start, the edited description and the pause
// frame. A file that is not a movie, or of another version, is refused before the open
// movie and the running game are touched. True when the movie plays.
bool startPlaybackFromForm(const PlayMovieForm& form, const BiosChooser& chooseBios);
