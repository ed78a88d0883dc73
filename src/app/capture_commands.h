#pragma once
// Tools > AVI and WAV recording: the file choice, the recorders' start and stop, and the
// recording flags the frame path and the sound driver read. The command line's
// "-outputAVI" and "-outputWAV" start their recordings through the same routines.

#include <string>

#include "app/command_hooks.h"
#include "app/command_table.h"

void addCaptureCommands(CommandTable& table, const CommandHooks& hooks);

// The name both recorders propose: the movie's path without its extension while a movie is
// active, else the loaded game's name.
std::string recordingBaseName();

// Asks for the file (and, through the writer, the codec) and opens the recording; false
// when cancelled or when the file could not be opened (the recording stays off).
bool startAviRecording(const CommandHooks& hooks);
void stopAviRecording();
// Switches WAV recording on for the path; the sound driver opens the file at its next
// block of sound.
void startWavRecording(const std::string& path);
void stopWavRecording();
// The sound output keeps unit gain and unswapped channels while anything records it.
void noteRecordingsChanged();
