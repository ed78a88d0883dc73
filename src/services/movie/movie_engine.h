#pragma once

#include <cstdio>

#include "gba/types.h"
#include "services/movie/movie_file.h"

// The movie engine: records the controller words of every frame into a movie file and
// plays them back, and counts the re-records made by going back to a state. One movie at
// a time, in currentMovie; everything runs on the GUI thread inside runFrame or between
// frames.

enum MovieState {
    MOVIE_INACTIVE = 0,
    MOVIE_PLAYING = 1,
    MOVIE_RECORDING = 2,
    MOVIE_FINISHED = 3, // at or past the end: live input, nothing written
};

// How recording treats the frames after the current one.
enum MovieEditMode {
    EDIT_DISCARD = 0,   // each recorded frame becomes the last
    EDIT_OVERWRITE = 1, // the length and the later frames stay
    EDIT_INSERT = 2,    // reserved: records as discard, advances as overwrite
    EDIT_XOR = 3,       // the live word toggles the stored one
};

// "movieOnEndBehavior": what a frame past the end of a finished movie does.
enum MovieEndBehaviour {
    MOVIE_END_STOP = 0,
    MOVIE_END_RESTART = 1,
    MOVIE_END_APPEND = 2, // a movie with recorded frames resumes recording at its end
    MOVIE_END_KEEP = 3,
};

constexpr int kMoviePathChars = 4096;

struct MovieRecord {
    MovieState state;
    MovieEditMode editMode;
    char path[kMoviePathChars]; // absolute path of the movie file
    std::FILE* file;
    MovieFileHeader header; // header.length is the length itself
    u8 metadata[kMovieMetadataBytes];
    s32 pauseFrame = -1; // none (frame 0 would pause a movie at its start)
    u32 currentFrame;
    u32 bytesPerFrame;
    u32 logCapacity;
    u8* logBuffer;   // the whole input log (heap)
    u8* logPosition; // the current frame's record inside logBuffer
    u8 readOnly;     // 0 editable, 1 read-only, 2 read-only and not switchable
    u8 rerecordPending;
    u8 modified;    // a frame was recorded since the movie was opened or started
    u8 fileDirty;   // something was written to the file since it was opened
    u8 writeFailed; // a write failed: stopping rewrites header, metadata and log
};

// Results of the start operations.
constexpr int kMovieStartOk = 1;
constexpr int kMovieStartNoController = -1;
constexpr int kMovieStartBadFormat = -1;
constexpr int kMovieStartBadVersion = -2;
constexpr int kMovieStartNoFile = -3;
constexpr int kMovieStartNoGame = -7;

extern MovieRecord currentMovie;
extern u8 movieResetRequested; // the user asked for a reset: the next recorded word has 0x800
extern u8 movieResetThisFrame; // the machine was reset at the start of the current frame
extern u16 movieStartControllerWords[4]; // the keys when a snapshot movie began playing
extern u8 movieLoading;                  // a movie is being started
extern s32 movieSavedOptions[4];         // "emulatorType", borders: restored at stop
extern u8 autoConvertMovieWhenPlaying;
extern u8 movieOnEndPause;
extern s32 movieOnEndBehavior;

int startMovieRecording(const char* path, const u8 metadata[kMovieMetadataBytes], u8 startFlags,
                        u8 controllerFlags, u8 systemFlags);
int startMoviePlayback(const char* path, u8 readOnlyChoice);
void stopMovie(bool quiet);
// The one place where the movie's state changes.
void setMovieMode(MovieState state);
// End of every emulated frame (finishFrame).
void advanceMovieFrame();
// readJoypadForCore, for controller 0-3 while recording or playing.
void recordControllerInput(int controller);
void playControllerInput(int controller);
// The machines' frame-start reset: a word with 0x800 resets the machine.
void applyMovieResetRequest();
void loadNextFrameInputs();
void requestMovieReset();
bool resumeMovieRecording();
bool resumeMoviePlayback();
void toggleMovieReadOnly();
void restartMoviePlayback();
void setMovieEditMode(MovieEditMode mode);
MovieEditMode getMovieEditMode();
void cycleMovieEditMode();
void setMoviePauseFrame(s32 frame);
s32 getMoviePauseFrame();
u32 setMovieRerecordCount(u32 count);
void setMovieMetadata(const u8 metadata[kMovieMetadataBytes]);
// Converts a revision-0 log; 1 when it converted, 0 when there was nothing to do, -2 for a
// newer revision.
int upgradeMovieRevision();

bool isMovieActive();
bool isMoviePlaying();
bool isMovieRecording();
bool isMovieFinished();
bool isMovieReadOnly();
bool isMovieXorMode();
bool isMovieFrameInRange();
bool isMovieLoading();
u32 getMovieCurrentFrame();
u32 getMovieLength();
u32 getMovieRerecordCount();
u32 getMovieId();
u32 getMovieRevision();
const char* getMovieFileName();
// The metadata's author text up to its first NUL (at most 64 characters), in out.
void getMovieAuthor(char out[65]);
// The word of a controller in the frame after the current one; 0 past the end, for an
// absent controller or without a movie.
u32 getNextFrameInput(int controller);

// The open movie's file operations; each is checked, restores the file position and
// flushes. False when a write failed (the movie then shows so and keeps the input in
// memory).
bool rewriteMovieHeader();
bool writeMovieInputLog();
bool setMovieLengthOnDisk(int frames);

// Header, metadata and length of a movie file for the dialogs: 1, or -1 (no record, a
// short or wrong header, fields the file cannot hold), -2 (version) or -3 (not opened).
struct MovieFileInfo {
    MovieFileHeader header;
    u8 metadata[kMovieMetadataBytes];
    char path[kMoviePathChars];
    u32 bytesPerFrame;
    u32 length;
    u8 readOnly;
};
int readMovieFileInfo(const char* path, MovieFileInfo* info);

// Two paths name one movie when their canonical forms are equal (case-sensitive); a path
// that does not exist yet is compared by its canonical folder and name.
bool moviePathsEqual(const char* a, const char* b);

// Status texts of the on-screen display (services/movie/movie_status_text.cpp).
void updateInputDisplayText();
void updateMovieFrameCounterText();
