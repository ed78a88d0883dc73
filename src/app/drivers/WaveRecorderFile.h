#pragma once

#include <cstdio>

#include "gba/types.h"
#include "services/replacing_file.h"

// The sound format a driver plays: the 18 bytes of a WAVE "fmt " chunk, in file order.
struct WaveFormat {
    u16 formatTag; // 1: PCM
    u16 channels;
    u32 samplesPerSecond;
    u32 bytesPerSecond;
    u16 blockAlign;
    u16 bitsPerSample;
    u16 extraSize;
};

// 16-bit stereo PCM at a rate, as the sound output produces it.
WaveFormat pcmStereo16Format(u32 samplesPerSecond);

// Writes the emulator's sound output to a RIFF/WAVE file. The recording goes to a file
// beside its name that takes the place of an older file of that name only when it is
// closed complete, so a full disk never costs the older recording. The two size fields
// are written as 0 and patched at the close, so a recording cut short by a crash (left
// under the temporary name) still opens in most players.
struct WaveRecorderFile {
    ReplacingFile output;
    std::FILE* file = nullptr; // output's stream while a recording is open
    u32 dataBytes = 0;         // sample bytes written
    long dataSizeOffset = 0;   // position of the "data" chunk's size field
    bool writeFailed = false;  // a write or the size patch did not reach the file

    // Closes a file already open first; false when the file cannot be created.
    bool openWaveFile(const char* path);
    // The "fmt " chunk and the head of the "data" chunk; nothing without a file.
    void writeWaveFormat(const WaveFormat& format);
    // Appends the first n bytes of soundOutputBuffer; nothing without a file. A block that
    // would take the file past 4 GiB closes it first, complete, with a message.
    void appendWaveData(int n);
    // Patches both sizes and closes; false when any write of the recording failed, and then
    // the older file of the name stays as it was.
    bool closeWaveFile();
    bool closeWaveFileIfOpen();

private:
    // Tells the user once per recording; closeWaveFile still returns false.
    void reportWriteFailure();
};
