#pragma once
// Streams every emulated frame and block of sound, uncompressed, as one AVI byte stream into
// the standard input of an external encoder (or into a plain file). The stream is never
// seeked: its header is written once with zero lengths. The first second is a logo
// animation and one second of silence.

#include <cstdio>
#include <string>
#include <vector>

#include "gba/types.h"

constexpr int kVideoLogHeaderBytes = 322;

// The command run through /bin/sh, or the file name with useFileForEncoderOutput. It comes
// only from the user's own command line ("-videoLog"); nothing read from a game or movie
// file reaches it.
extern std::string encoderCommandLine;
extern const char* const kDefaultEncoderCommandLine;
// popen/pclose by default; fopen/fclose after useFileForEncoderOutput.
extern std::FILE* (*encoderOpenFn)(const char* command, const char* mode);
extern int (*encoderCloseFn)(std::FILE* output);
// Logging is active from 2 ("-videoLog" sets 2).
extern int videoLogMode;
// Where the logo frames are read from ("logo240_160_f0.tga" ...).
extern std::string videoLogLogoFolder;
// Data that waits for the other stream's format is capped at this many bytes per stream;
// the oldest is dropped beyond it (a run with sound off would otherwise grow without end).
extern size_t encoderBacklogCap;
// Progress lines for "-logDebug" (audio, video); null when not wanted.
extern void (*encoderProgressFns[2])(const char* line);

void setEncoderCommandLine(const char* text);
void useFileForEncoderOutput();
void installEncoderProgressHooks(void (*audio)(const char*), void (*video)(const char*));

// The shell's captured frame: width x height RGB565 values, bottom row first.
void logVideoFrame(int width, int height, const u16* pixels);
// The sound driver's block: samples stereo pairs of soundOutputBuffer.
void logAudioBlock(int rate, int bits, int channels, int samples);

void logVideoToEncoder(int width, int height, const u8* pixels);
void logAudioToEncoder(int rate, int bits, int channels, const u8* data, int samples);

// The 322 header bytes for these formats.
std::vector<u8> buildVideoLogHeader(u32 width, u32 height, u32 rate, u32 channels, u32 bits);

// Closes the output and frees both backlogs; the shell runs it at exit.
void closeEncoderPipe();
// Back to the state before the first "-videoLog" (tests).
void resetVideoLog();
