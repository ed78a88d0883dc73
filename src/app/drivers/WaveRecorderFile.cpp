/*
 * Builds a PCM recording front to back: openWaveFile writes the RIFF head, writeWaveFormat the
 * format and the data head, and appendWaveData the samples, so the calls have to come in that
 * order. closeWaveFile seeks back to fill in both sizes and then commits the file. A failed write
 * does not end the recording; it sets writeFailed, which makes the close skip the commit and
 * return false.
 */
#include "app/drivers/WaveRecorderFile.h"

#include "services/shell_services.h"
#include "services/sound_output.h"

namespace {

// 12 bytes of RIFF head, 8 + 18 of format chunk and 8 of data chunk head.
constexpr u32 kHeaderBytes = 46; // RIFF header, "fmt " chunk of 18 bytes, "data" head

bool writeBytes(std::FILE* f, const void* data, size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}

bool writeLe(std::FILE* f, u32 value, int bytes) {
    u8 b[4];
    // Shifting out the low byte first gives the file's byte order on any host: 18 in 4 bytes is 12
    // 00 00 00 in hex.
    for (int i = 0; i < bytes; i++)
        b[i] = u8(value >> (8 * i));
    return writeBytes(f, b, size_t(bytes));
}

} // namespace

WaveFormat pcmStereo16Format(u32 samplesPerSecond) {
    // A stereo pair takes 2 x 2 = 4 bytes, so 44100 pairs per second make 176400 bytes per second.
    return {1, 2, samplesPerSecond, samplesPerSecond * 4, 4, 16, 0};
}

bool WaveRecorderFile::openWaveFile(const char* path) {
    if (file) closeWaveFile();
    file = output.open(path);
    dataBytes = 0;
    dataSizeOffset = 0;
    writeFailed = false;
    if (!file) return false;
    if (!writeBytes(file, "RIFF", 4) || !writeLe(file, 0, 4) || !writeBytes(file, "WAVE", 4))
        reportWriteFailure();
    return true;
}

void WaveRecorderFile::writeWaveFormat(const WaveFormat& format) {
    if (!file) return;
    bool ok = writeBytes(file, "fmt ", 4) && writeLe(file, 18, 4) &&
              writeLe(file, format.formatTag, 2) && writeLe(file, format.channels, 2) &&
              writeLe(file, format.samplesPerSecond, 4) &&
              writeLe(file, format.bytesPerSecond, 4) && writeLe(file, format.blockAlign, 2) &&
              writeLe(file, format.bitsPerSample, 2) && writeLe(file, format.extraSize, 2) &&
              writeBytes(file, "data", 4);
    dataSizeOffset = std::ftell(file);
    ok = ok && dataSizeOffset >= 0 && writeLe(file, 0, 4);
    if (!ok) reportWriteFailure();
}

void WaveRecorderFile::appendWaveData(int n) {
    if (!file || n <= 0) return;
    // Never past the output buffer, and never past what the 32-bit sizes can describe.
    if (size_t(n) > sizeof soundOutputBuffer) n = int(sizeof soundOutputBuffer);
    // Subtracting from the limit, instead of adding to dataBytes, keeps the test itself from
    // wrapping; dataBytes never exceeds 4294967249.
    if (u32(n) > 0xFFFFFFFFu - kHeaderBytes - dataBytes) {
        // The sizes are 32-bit: end the recording as a complete file rather than wrap them.
        const bool ok = closeWaveFile();
        showErrorBox(0, "WAV recording stopped: the file reached the format's 4 GB limit%s.",
                     ok ? "" : ", and it could not be finished");
        return;
    }
    if (!writeBytes(file, soundOutputBuffer, size_t(n))) reportWriteFailure();
    dataBytes += u32(n);
}

void WaveRecorderFile::reportWriteFailure() {
    if (!writeFailed) showErrorBox(0, "WAV recording: writing the file failed; the sound is lost.");
    writeFailed = true;
}

bool WaveRecorderFile::closeWaveFile() {
    if (!file) return false;
    const long length = std::ftell(file);
    // The RIFF size leaves out its own 8-byte head, so a recording without samples (46 bytes)
    // stores 38.
    bool ok =
        length >= 8 && std::fseek(file, 4, SEEK_SET) == 0 && writeLe(file, u32(length - 8), 4);
    // Still 0 when writeWaveFormat was not called; there is then no data size to patch.
    if (dataSizeOffset > 0)
        ok = ok && std::fseek(file, dataSizeOffset, SEEK_SET) == 0 && writeLe(file, dataBytes, 4);
    ok = ok && !writeFailed && output.commit();
    output.abandon();
    file = nullptr;
    if (!ok) reportWriteFailure();
    const bool result = ok && !writeFailed;
    writeFailed = false;
    return result;
}

bool WaveRecorderFile::closeWaveFileIfOpen() {
    return file ? closeWaveFile() : true;
}
