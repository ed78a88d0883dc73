#pragma once
// A movie file dropped on the main window, without a toolkit: it plays as Play Movie plays
// it, read-only, once a game runs that the movie was made on (or the user says to go on).

#include <string>

#include "app/command_hooks.h"

// Whether a dropped file is a movie: its name ends in ".zuf", in any case.
bool isMovieFile(const std::string& path);

// The text of the "ROM Mismatch" question for the movie described by info and the loaded
// game: both descriptions and the question.
struct MovieFileInfo;
std::string romMismatchQuestion(const MovieFileInfo& info);

// The whole drop: the file must read as a movie (anything else ends it silently); without a
// running game the user picks one (the Game Boy list for a Game Boy movie); a game the movie
// was not made on asks Abort/Retry/Ignore (Retry picks another game, stopping an open movie,
// and compares again); a movie made with the BIOS file needs a valid one (asked for once);
// then the engine plays it read-only. True when the movie plays; every failure after the
// file was read shows its error.
bool playDroppedMovie(const CommandHooks& hooks, const std::string& path);
