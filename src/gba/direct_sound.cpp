// Direct Sound, the mixer and the sound state tables.

#include "gba/direct_sound.h"

#include <algorithm>
#include <cstring>

#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "services/sound_output.h"
#include "services/system.h"

s32 directSoundControl = 0; // saved in states
s8 fifoA[kFifoBytes] = {};  // saved in states
s8 fifoB[kFifoBytes] = {};  // saved in states
s32 fifoAReadIndex = 0;     // saved in states
s32 fifoBReadIndex = 0;     // saved in states
s32 fifoAWriteIndex = 0;    // saved in states
s32 fifoBWriteIndex = 0;    // saved in states
s32 fifoACount = 0;         // saved in states
s32 fifoBCount = 0;         // saved in states
s8 dsaSample = 0;           // saved in states
s8 dsbSample = 0;           // saved in states (as savedDsbSample)
u8 dsaEnabled = 0;          // saved in states
u8 dsbEnabled = 0;          // saved in states (as savedDsbEnabled)
s32 dsaTimer = 0;           // saved in states
s32 dsbTimer = 0;           // saved in states
s32 savedSampleCounter = 0; // saved in states
s32 savedTicksPerSample = 0;
s32 savedDsbEnabled = 0;
s32 savedDsbSample = 0;

namespace {

// The sound state block, in its order: the head, the generator channels (with a spare word
// inside the noise channel) and Direct Sound.
constexpr std::array<StateVariable, 9> kSoundStateHead = {{
    {&soundStartPending, 4},
    {&psg.psgSpare[0], 4},
    {&savedSampleCounter, 4},
    {&savedTicksPerSample, 4},
    {&psg.psgVolumeLo, 4},
    {&psg.psgVolumeHi, 4},
    {&psg.psgRouting, 4},
    {&psg.psgMasterOn, 4},
    {&soundTickIndex, 4},
}};
constexpr std::array<StateVariable, 18> kDirectSoundStateVariables = {{
    {&soundChannelMask, 4},
    {&directSoundControl, 4},
    {&fifoAReadIndex, 4},
    {&fifoACount, 4},
    {&fifoAWriteIndex, 4},
    {&dsaEnabled, 1},
    {&dsaTimer, 4},
    {fifoA, kFifoBytes},
    {&dsaSample, 1},
    {&fifoBReadIndex, 4},
    {&fifoBCount, 4},
    {&fifoBWriteIndex, 4},
    {&savedDsbEnabled, 4},
    {&dsbTimer, 4},
    {fifoB, kFifoBytes},
    {&savedDsbSample, 4},
    {channelSamples, sizeof channelSamples},
    {soundOutputBuffer, 1470},
}};
constexpr auto kSoundStateTable =
    joinStateTables(kSoundStateHead, kPsgChannelStateVariables,
                    std::array<StateVariable, 1>{{{&psg.psgSpare[1], 4}}},
                    kPsgNoiseTailStateVariables, kDirectSoundStateVariables);

} // namespace

constexpr const StateVariable* soundStateVariables = kSoundStateTable.data();

constexpr StateVariable soundWaveBankVariables[] = {
    {psg.ch3WaveRam, sizeof psg.ch3WaveRam},
    {&psg.ch3Bank, 4},
    {&psg.ch3TwoBanks, 4},
    {&psg.ch3Force, 4},
    {nullptr, 0},
};

namespace {

static_assert(kSoundStateTable.size() == 72);
static_assert(stateTableEntries(soundStateVariables) == 71);
static_assert(stateTableBytes(soundStateVariables) == kSoundStateBytes);
static_assert(stateTableEntries(soundWaveBankVariables) == 4);
static_assert(stateTableBytes(soundWaveBankVariables) == kSoundWaveBankBytes);
static_assert(sizeof channelSamples == 4410);
static_assert(sizeof soundOutputBuffer >= 1470);

// One FIFO's state, so that A and B share their code.
struct Fifo {
    s8* bytes;
    s32& readIndex;
    s32& writeIndex;
    s32& count;
    s8& sample;
    u8& enabled;
    u32 offset; // 0xA0 or 0xA4
    int dmaChannelMask;
};

Fifo fifoOfA() {
    return {fifoA, fifoAReadIndex, fifoAWriteIndex, fifoACount, dsaSample, dsaEnabled, 0xA0, 2};
}

Fifo fifoOfB() {
    return {fifoB, fifoBReadIndex, fifoBWriteIndex, fifoBCount, dsbSample, dsbEnabled, 0xA4, 4};
}

void emptyFifo(const Fifo& f) {
    f.readIndex = f.writeIndex = f.count = 0;
    f.sample = 0;
    std::memset(f.bytes, 0, kFifoBytes);
}

void writeFifo(const Fifo& f, u32 offset, u16 value) {
    f.bytes[f.writeIndex] = s8(value & 0xFF);
    f.bytes[f.writeIndex + 1] = s8(value >> 8);
    f.count = s32(u32(f.count) + 2); // wraps rather than overflows on a damaged state
    f.writeIndex = (f.writeIndex + 2) & (kFifoBytes - 1);
    writeLe16(ioBuffer + offset, value);
}

void popFifo(const Fifo& f) {
    if (!f.enabled) {
        f.sample = 0;
        return;
    }
    if (f.count <= 16) {
        gbaCheckDma(DMA_SPECIAL, f.dmaChannelMask);
        // Nothing answered: play silence rather than stale bytes.
        if (f.count <= 16)
            for (int i = 0; i < 8; i++)
                writeFifo(f, f.offset + u32(i & 1) * 2, 0);
    }
    f.sample = f.bytes[f.readIndex];
    f.readIndex = (f.readIndex + 1) & (kFifoBytes - 1);
    f.count = s32(u32(f.count) - 1);
}

} // namespace

void gbaWriteSoundHalf(u32 offset, u16 value) {
    switch (offset) {
    case kIoSoundcntH: {
        const u16 v = value & 0xFF0F;
        writeLe16(ioBuffer + kIoSoundcntH, v);
        directSoundControl = v & 0x770F;
        if (v & 0x0800) emptyFifo(fifoOfA());
        dsaEnabled = (v & 0x0300) != 0;
        dsaTimer = (v >> 10) & 1;
        if (v & 0x8000) emptyFifo(fifoOfB());
        dsbEnabled = (v & 0x3000) != 0;
        dsbTimer = (v >> 14) & 1;
        break;
    }
    case kIoSoundbias: writeLe16(ioBuffer + kIoSoundbias, value & 0xC3FF); break;
    case kIoFifoA:
    case kIoFifoA + 2: writeFifo(fifoOfA(), offset, value); break;
    case kIoFifoB:
    case kIoFifoB + 2: writeFifo(fifoOfB(), offset, value); break;
    default:
        if (offset >= kIoWaveRam && offset < kIoWaveRam + 16 && !(offset & 1)) {
            // Into the bank that is not playing, and into the I/O window that shows it.
            const u32 at = ((offset & 0x0E) + 16) ^ u32((psg.ch3Bank & 1) * 16);
            psg.ch3WaveRam[at] = u8(value);
            psg.ch3WaveRam[at + 1] = u8(value >> 8);
            writeLe16(ioBuffer + offset, value);
        }
        break;
    }
}

int silentSamplesOwed = 0;

// Each owed sample as gbaSoundTick writes it, a run at a time: a run ends where the index
// wraps, where either buffer runs out of room and where the block is handed on.
void gbaWriteOwedSilenceNow() {
    int owed = silentSamplesOwed;
    silentSamplesOwed = 0;
    while (owed > 0) {
        if (soundTickIndex < 0 || soundTickIndex >= kSoundFrameSamples) soundTickIndex = 0;
        const int i = soundTickIndex;
        int run = owed;
        run = std::min(run, kSoundFrameSamples - i);
        run = std::min(run, (kSoundOutputValues - soundOutputCount) / 2);
        run = std::min(run, (kSoundCaptureValues - soundCaptureIndex) / 2);
        // The block is handed on after the first sample that brings the output to
        // soundOutputByteCount bytes.
        const int toHandOff = (soundOutputByteCount - 2 * soundOutputCount + 3) / 4;
        run = std::min(run, std::max(toHandOff, 1));
        if (run < 1) {
            // A buffer without room: the sample as gbaSoundTick makes it, one at a time.
            for (int row = 0; row < kSoundChannelRows; row++)
                channelSamples[row][i] = 0;
            outputSilentSample();
            tickSoundOutput();
            owed--;
            continue;
        }
        for (int row = 0; row < kSoundChannelRows; row++)
            std::memset(&channelSamples[row][i], 0, size_t(run));
        std::memset(&soundOutputBuffer[soundOutputCount], 0, size_t(run) * 2 * sizeof(s16));
        soundOutputCount += 2 * run;
        std::memset(&soundCaptureLog[soundCaptureIndex], 0, size_t(run) * 2 * sizeof(s16));
        soundCaptureIndex += 2 * run;
        soundTickIndex += run - 1;
        tickSoundOutput();
        owed -= run;
    }
}

void gbaPopFifoA() {
    popFifo(fifoOfA());
}

void gbaPopFifoB() {
    popFifo(fifoOfB());
}

// The channels run whether or not a sound device is open: their status bits and FIFO
// requests are visible to the game, so a run without sound must not differ from one with
// it (a movie recorded with sound replays without it). Only the hand-off to the device
// waits for an open device (tickSoundOutput).
void gbaStepAndMixSound() {
    const int i = soundTickIndex;
    gbaStepChannels();
    channelSamples[4][i] = dsaSample;
    channelSamples[5][i] = dsbSample;
    gbaMixSound();
}

void gbaMixSound() {
    const int i = soundTickIndex;
    psg.psgRouting = ioBuffer[kIoSoundcntLRouting] & soundChannelMask;
    // Silence mixes to silence whatever the routing, ratios and volumes.
    if (!(channelSamples[0][i] | channelSamples[1][i] | channelSamples[2][i] |
          channelSamples[3][i] | dsaSample | dsbSample)) {
        if (soundEcho | soundLowPass)
            outputSoundSample(0, 0);
        else
            outputSilentSample();
        return;
    }
    const u8 ratios = ioBuffer[kIoSoundcntH];

    int psgLeft = 0;
    int psgRight = 0;
    for (int n = 0; n < 4; n++) {
        const int sample = channelSamples[n][i];
        if (psg.psgRouting & (0x10 << n)) psgLeft += sample;
        if (psg.psgRouting & (0x01 << n)) psgRight += sample;
    }

    const int a = (ratios & 4) ? dsaSample : dsaSample >> 1;
    const int b = (ratios & 8) ? dsbSample : dsbSample >> 1;
    const bool aOn = soundChannelMask & 0x100;
    const bool bOn = soundChannelMask & 0x200;
    int dsLeft = 0;
    int dsRight = 0;
    if (aOn && (directSoundControl & 0x0200)) dsLeft += a;
    if (bOn && (directSoundControl & 0x2000)) dsLeft += b;
    if (aOn && (directSoundControl & 0x0100)) dsRight += a;
    if (bOn && (directSoundControl & 0x1000)) dsRight += b;

    // Generator ratio 25 %, 50 %, 100 %; the unused code 3 plays as 25 %.
    const int ratio = ratios & 3;
    const int k = ratio == 1 ? 1 : ratio == 2 ? 0 : 2;
    // Bits 0-2 of the master volume set the right side, bits 4-6 the left.
    const s32 left = dsLeft * 170 + ((psgLeft * psg.psgVolumeHi * 52) >> k);
    const s32 right = dsRight * 170 + ((psgRight * psg.psgVolumeLo * 52) >> k);
    outputSoundSample(left, right);
}

void gbaWriteSoundState(StateStream stream) {
    gbaWriteOwedSilence();
    savedSampleCounter = soundSampleCounter;
    savedTicksPerSample = soundTicksPerSample;
    savedDsbEnabled = dsbEnabled;
    savedDsbSample = u8(dsbSample);
    psg.psgSpare[0] = psg.psgSpare[1] = 0;
    writeVariableList(stream, soundStateVariables);
    writeVariableList(stream, soundWaveBankVariables);
    writeStreamInt(stream, soundQuality);
}

void gbaReadSoundState(StateStream stream, int version) {
    // The samples made before the load are out, as they were when it came.
    gbaWriteOwedSilence();
    // The user's channel mask and the driver's pending start belong to this session.
    const s32 startPending = soundStartPending;
    const s32 channelMask = soundChannelMask;
    readVariableList(stream, soundStateVariables);
    soundStartPending = startPending;
    soundChannelMask = channelMask;

    if (version >= 3) {
        readVariableList(stream, soundWaveBankVariables);
    } else {
        psg.ch3Bank = (ioBuffer[kIoSound3Select] >> 6) & 1;
        psg.ch3TwoBanks = (ioBuffer[kIoSound3Select] >> 5) & 1;
        psg.ch3Force = (ioBuffer[kIoSound3Volume] >> 7) & 1;
        std::memcpy(psg.ch3WaveRam, ioBuffer + kIoWaveRam, 16);
        std::memcpy(psg.ch3WaveRam + 16, ioBuffer + kIoWaveRam, 16);
    }

    u8 qualityBytes[4] = {1, 0, 0, 0};
    streamRead(stream, qualityBytes, 4);
    // The quality change restarts the output frame; the state's position in it stays, so
    // the buffers reach the driver at the same samples as in the run that saved it.
    const s32 loadedIndex = soundTickIndex;
    setSoundQuality(int(readLe32(qualityBytes)));
    if (loadedIndex >= 0 && loadedIndex * 2 <= kSoundOutputValues) {
        soundTickIndex = loadedIndex;
        soundOutputCount = loadedIndex * 2;
    }

    psg.ch1Duty = squareDutyPatterns[ioBuffer[kIoSound1DutyLength] >> 6];
    psg.ch2Duty = squareDutyPatterns[ioBuffer[kIoSound2DutyLength] >> 6];
    // Values no register write can give come only from a damaged file: keep indexes
    // inside the rings and volumes where the mixer's arithmetic cannot overflow.
    psg.psgVolumeLo &= 7;
    psg.psgVolumeHi &= 7;
    psg.ch1Volume &= 15;
    psg.ch2Volume &= 15;
    psg.ch4Volume &= 15;
    fifoAReadIndex &= kFifoBytes - 1;
    fifoBReadIndex &= kFifoBytes - 1;
    fifoAWriteIndex &= kFifoBytes - 2;
    fifoBWriteIndex &= kFifoBytes - 2;

    // A period of 0 or less would stall the event loop on the sample clock.
    soundTicksPerSample =
        savedTicksPerSample > 0 ? savedTicksPerSample : kSoundTicksBase * soundQuality;
    const bool counterInRange = savedSampleCounter > 0 && savedSampleCounter <= soundTicksPerSample;
    soundSampleCounter = counterInRange ? savedSampleCounter : soundTicksPerSample;
    dsbEnabled = u8(savedDsbEnabled);
    dsbSample = s8(u8(savedDsbSample));
}
