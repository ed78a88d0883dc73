#pragma once

// Operations that change the open movie outside the frame-by-frame flow: cutting it at the
// current frame, deleting or inserting a frame, repairing its header. Each writes the whole
// new file under a temporary name and renames it over the movie only once the write is
// complete, so a failed write (a full disk) leaves both the file and the movie in memory as
// they were. The front end refuses them on read-only movies.

#include <cstdio>

#include "gba/types.h"

// Results of deleteMovieFrame and insertMovieFrame.
constexpr int kMovieEditDone = 1;
constexpr int kMovieEditNothing = 0;        // no movie, finished, or the new file not written
constexpr int kMovieEditNewerRevision = -2; // written by a newer program: not touched

// With a movie: the length becomes the current frame (the file cut, or extended with empty
// frames) and the movie becomes finished, "Movie truncated". False without a movie or when
// the new file could not be written.
bool truncateMovie();
// Removes the current frame's record (at the movie's end nothing moves); the records now at
// the current frame get their reset-applied bits from movieResetThisFrame.
int deleteMovieFrame();
// Inserts an empty frame record at the current frame.
int insertMovieFrame();
// Writes the open movie's header again, "Movie header fixed"; false without a movie.
bool repairMovieHeader();

// Opens the temporary file the editing operations write: null for the file writer's own
// open; tests put a file layer here that fails the way a full disk does.
using MovieEditFileOpener = std::FILE* (*)(const char* path, const char* mode);
extern MovieEditFileOpener movieEditFileOpener;
