// The Game Boy sound unit: register writes, channel steps, mixer and its state block.

#include "gb/gb_sound.h"

#include <cstring>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/sound_channels.h"
#include "gba/state_stream.h"
#include "services/system.h"

s32 gbApuLengthReload[4] = {};  // saved in states
s32 gbApuFrequencyLow[3] = {};  // saved in states
s32 gbApuFrequencyHigh[3] = {}; // saved in states
s32 gbApuNoiseRatio = 0;        // saved in states
s32 gbApuVinBits = 0;           // saved in states
s32 gbApuSilent = 0;            // saved in states (in the word once reserved)
int gbApuPendingTicks = 0;      // not saved: run before every state save

namespace {

constexpr u32 kPhaseMask = 0x1FFFFFFF;
constexpr s32 kNoisePhaseMask = 0x1FFFFF;
constexpr s32 kNoiseClock = 0x200000;
constexpr u8 kNr52Master = 0x80;

s32 stateStartPending = 0; // not saved: scratch of the state table
// The word once reserved (always 0) carries the silence flag as kSilenceStored | flag. The
// flag is recomputed only on register writes, not when a channel stops by itself, so a
// load that recomputed it would change the sound after the load; a state without it (0)
// still gets the recomputed one.
constexpr s32 kSilenceStored = 2;
s32 stateSilence = 0;        // not saved: scratch of the state table
s32 stateSampleCounter = 0;  // not saved: scratch of the state table
s32 stateTicksPerSample = 0; // not saved: scratch of the state table
s32 stateChannelMask = 0;    // not saved: scratch of the state table

// The sound variable table, in the order of the state block.
constexpr std::array<StateVariable, 10> kGbSoundHead = {{
    {&stateStartPending, 4},
    {&stateSilence, 4},
    {&stateSampleCounter, 4},
    {&stateTicksPerSample, 4},
    {&psg.psgVolumeLo, 4},
    {&psg.psgVolumeHi, 4},
    {&psg.psgRouting, 4},
    {&psg.psgMasterOn, 4},
    {&soundTickIndex, 4},
    {&gbApuVinBits, 4},
}};
constexpr auto kGbSoundTable =
    joinStateTables(kGbSoundHead, kPsgChannelStateVariables, kPsgNoiseTailStateVariables,
                    std::array<StateVariable, 1>{{{&stateChannelMask, 4}}});
constexpr const StateVariable* kGbSoundVariables = kGbSoundTable.data();
static_assert(stateTableBytes(kGbSoundVariables) == 54 * 4);

constexpr int kSampleArrayBytes = kSoundFrameSamples;
constexpr int kOutputStartBytes = 1470;

// One square channel: its fields and its number (0 or 1).
struct GbSquare : PsgSquareFields {
    int channel;
};

constexpr GbSquare kSquares[2] = {{kPsgSquareFields[0], 0}, {kPsgSquareFields[1], 1}};

u8& reg(u16 address) {
    return gbBusMemory[address];
}

void clearStatus(int channel) {
    reg(kGbIoNr52) = u8(reg(kGbIoNr52) & ~(1 << channel));
}

void setStatus(int channel) {
    reg(kGbIoNr52) = u8(reg(kGbIoNr52) | (1 << channel));
}

s32 frequencyOf(int channel) {
    return gbApuFrequencyLow[channel] | (gbApuFrequencyHigh[channel] & 7) << 8;
}

s32 squareStep(s32 f) {
    return f >= 2048 ? 0 : s32(0x60000000 / (2048 - f));
}

s32 waveStep(s32 f) {
    return f >= 2048 ? 0 : s32(0x30000000 / (2048 - f));
}

s32 advancePhase(s32 phase, s32 step, int q) {
    return s32((u32(phase) + u32(q) * u32(step)) & kPhaseMask);
}

inline bool tickIndexInFrame() {
    return soundTickIndex >= 0 && soundTickIndex < kSoundFrameSamples;
}

inline void storeSample(int row, int sample) {
    if (tickIndexInFrame()) channelSamples[row][soundTickIndex] = s8(sample);
}

void setEnvelope(u8 value, s32& volume, s32& up, s32& period, s32& count) {
    volume = value >> 4;
    up = (value & 8) ? 1 : 0;
    period = count = (value & 7) * kSamplesPerEnvelopeStep;
}

void loadSweep(u8 value) {
    psg.ch1SweepStep = psg.ch1SweepCount = ((value >> 4) & 7) * kSamplesPerSweepStep;
    psg.ch1SweepShift = value & 7;
    psg.ch1SweepDown = (value & 8) ? 1 : 0;
    psg.ch1SweepSpare = 0;
}

void writeSquare(const GbSquare& c, int offset, u8 value) {
    const u16 base = c.channel == 0 ? 0xFF10 : 0xFF15;
    const int ch = c.channel;
    switch (offset) {
    case 1:
        reg(u16(base + 1)) = value | 0x3F;
        psg.*c.duty = squareDutyPatterns[value >> 6];
        gbApuLengthReload[ch] = psg.*c.length = (64 - (value & 0x3F)) * kSamplesPerLengthStep;
        break;
    case 2:
        reg(u16(base + 2)) = value;
        setEnvelope(value, psg.*c.volume, psg.*c.envelopeUp, psg.*c.envelopeStep,
                    psg.*c.envelopeCount);
        break;
    case 3:
        reg(u16(base + 3)) = 0xFF;
        psg.*c.length = gbApuLengthReload[ch];
        gbApuFrequencyLow[ch] = value;
        psg.*c.step = squareStep(frequencyOf(ch));
        break;
    case 4:
        reg(u16(base + 4)) = value | 0xBF;
        gbApuFrequencyHigh[ch] = value;
        psg.*c.length = gbApuLengthReload[ch];
        psg.*c.lengthEnabled = (value & 0x40) ? 1 : 0;
        psg.*c.step = squareStep(frequencyOf(ch));
        if (value & 0x80) {
            setStatus(ch);
            setEnvelope(reg(u16(base + 2)), psg.*c.volume, psg.*c.envelopeUp, psg.*c.envelopeStep,
                        psg.*c.envelopeCount);
            if (ch == 0) loadSweep(reg(kGbIoNr10));
            psg.*c.phase = 0;
            psg.*c.on = 1;
        }
        break;
    default: reg(u16(base + offset)) = value; break;
    }
}

void writeNoiseControl(u8 value) {
    gbApuNoiseRatio = noiseRateTable[value & 7];
    psg.ch4SevenBit = (value & 8) ? 1 : 0;
    psg.ch4ClockShift = value >> 4;
    psg.ch4Step = (gbApuNoiseRatio * 256) / 5;
    psg.ch4ShiftStep = ((gbApuNoiseRatio / noiseDivisorTable[psg.ch4ClockShift]) * 256) / 5;
}

void recomputeSilence() {
    const bool playing = (psg.ch1On && psg.ch1Volume) || (psg.ch2On && psg.ch2Volume) ||
                         (psg.ch3On && psg.ch3VolumeCode) || (psg.ch4On && psg.ch4Volume);
    gbApuSilent = playing ? 0 : 1;
}

void stepLength(s32& length, s32 enabled, s32& on, int channel, int q) {
    if (length == 0) return;
    length = psgCountDown(length, q);
    if (length <= 0 && enabled) {
        on = 0;
        clearStatus(channel);
    }
}

void stepSweep(int q) {
    if (psg.ch1SweepCount == 0) return;
    psg.ch1SweepCount = psgCountDown(psg.ch1SweepCount, q);
    if (psg.ch1SweepCount > 0) return;
    const s32 f = frequencyOf(0);
    s32 result = f;
    if (psg.ch1SweepShift != 0) {
        const s32 change = f >> psg.ch1SweepShift; // f is never negative
        result = change == 0 ? 0 : (psg.ch1SweepDown ? f - change : f + change);
    }
    if (result > 0x7FF) {
        psg.ch1On = 0;
        psg.ch1SweepCount = 0;
        clearStatus(0);
        return;
    }
    if (result >= 0) {
        gbApuFrequencyLow[0] = result & 0xFF;
        gbApuFrequencyHigh[0] = (gbApuFrequencyHigh[0] & ~7) | (result >> 8);
        psg.ch1Step = squareStep(result);
    }
    psg.ch1SweepCount = s32(u32(psg.ch1SweepCount) + u32(psg.ch1SweepStep));
}

// One sample of each channel, its counters stepped; the callers store it in its row.
inline int squareSample(const GbSquare& c) {
    const int q = soundQuality;
    const bool wasOn = psg.*c.on != 0;
    int sample = 0;
    if (wasOn && (psg.*c.length != 0 || !(psg.*c.lengthEnabled))) {
        psg.*c.phase = advancePhase(psg.*c.phase, psg.*c.step, q);
        const s8* duty = psg.*c.duty ? psg.*c.duty : squareDutyPatterns[2];
        sample = psg.*c.volume * duty[u32(psg.*c.phase) >> 24];
    }
    if (!wasOn) return sample;
    stepLength(psg.*c.length, psg.*c.lengthEnabled, psg.*c.on, c.channel, q);
    psgEnvelopeStep(psg.*c.envelopeCount, psg.*c.envelopeStep, psg.*c.envelopeUp, psg.*c.volume, q);
    if (c.channel == 0) stepSweep(q);
    return sample;
}

inline int waveSample() {
    const int q = soundQuality;
    const bool wasOn = psg.ch3On != 0;
    int sample = 0;
    if (wasOn && (psg.ch3Length != 0 || !psg.ch3LengthEnabled)) {
        psg.ch3Phase = advancePhase(psg.ch3Phase, psg.ch3Step, q);
        const u32 phase = u32(psg.ch3Phase);
        const u8 byte = reg(u16(kGbIoWaveRam + (phase >> 25)));
        const int nibble = (phase & (1u << 24)) ? (byte & 0x0F) : (byte >> 4);
        switch (psg.ch3VolumeCode & 3) {
        case 1: sample = 2 * nibble - 16; break;
        case 2: sample = nibble - 8; break;
        case 3: sample = (2 * nibble - 16) >> 2; break;
        default: break;
        }
    }
    if (wasOn) stepLength(psg.ch3Length, psg.ch3LengthEnabled, psg.ch3On, 2, q);
    return sample;
}

// `steps` clocks of the shift register. Only the last output bit is heard, so the shifts
// go in runs: for k clocks below the register's width, the bits fed in are the XORs of the
// k lowest neighbouring pairs, none of which a run feeds itself. Bits left above the width
// (the 7-bit mode switched on without a restart) drain one clock at a time.
inline u32 clockLfsr(u32 lfsr, u32 steps, int top) {
    const int width = top + 1;
    while (steps > 0 && (lfsr >> width) != 0) {
        const u32 bit = (lfsr ^ (lfsr >> 1)) & 1;
        lfsr = (lfsr >> 1) | (bit << top);
        steps--;
    }
    while (steps > 0) {
        const int k = steps < u32(top) ? int(steps) : top;
        const u32 fed = (lfsr ^ (lfsr >> 1)) & ((1u << k) - 1);
        lfsr = (lfsr >> k) | (fed << (width - k));
        steps -= u32(k);
    }
    return lfsr;
}

inline int noiseSample() {
    const int q = soundQuality;
    const bool wasOn = psg.ch4On != 0;
    int sample = 0;
    if (psg.ch4ClockShift <= 12 && wasOn && (psg.ch4Length != 0 || !psg.ch4LengthEnabled)) {
        const u32 phaseB =
            u32(psg.ch4ShiftPhase & kNoisePhaseMask) + u32(q) * u32(psg.ch4ShiftStep);
        const u32 steps = phaseB / kNoiseClock;
        psg.ch4ShiftPhase = s32(phaseB % kNoiseClock);
        psg.ch4Phase = s32((u32(psg.ch4Phase) + u32(q) * u32(psg.ch4Step)) & kNoisePhaseMask);
        const u32 lfsr = clockLfsr(u32(psg.ch4Lfsr), steps, psg.ch4SevenBit ? 6 : 14);
        psg.ch4Lfsr = s32(lfsr);
        sample = (lfsr & 1) ? psg.ch4Volume : -psg.ch4Volume;
    }
    if (!wasOn) return sample;
    stepLength(psg.ch4Length, psg.ch4LengthEnabled, psg.ch4On, 3, q);
    psgEnvelopeStep(psg.ch4EnvelopeCount, psg.ch4EnvelopeStep, psg.ch4EnvelopeUp, psg.ch4Volume, q);
    return sample;
}

// The channel steps return the sample they store, so the tick mixes without reading back.
inline int stepSquare(const GbSquare& c) {
    const int sample = squareSample(c);
    storeSample(c.channel, sample);
    return sample;
}

inline int stepWave() {
    const int sample = waveSample();
    storeSample(2, sample);
    return sample;
}

inline int stepNoise() {
    const int sample = noiseSample();
    storeSample(3, sample);
    return sample;
}

// The mixer over the four channel samples of this tick.
inline void mixSamples(s32 s0, s32 s1, s32 s2, s32 s3) {
    if (gbApuSilent) {
        outputSoundSample(psg.psgVolumeLo * 256, psg.psgVolumeHi * 256);
        return;
    }
    const int enables = reg(kGbIoNr51) & soundChannelMask;
    const s32 a = ((enables & 0x10) ? s0 : 0) + ((enables & 0x20) ? s1 : 0) +
                  ((enables & 0x40) ? s2 : 0) + ((enables & 0x80) ? s3 : 0);
    const s32 b = ((enables & 0x01) ? s0 : 0) + ((enables & 0x02) ? s1 : 0) +
                  ((enables & 0x04) ? s2 : 0) + ((enables & 0x08) ? s3 : 0);
    outputSoundSample(a * psg.psgVolumeLo * 60, b * psg.psgVolumeHi * 60);
}

// A run of ticks: each channel makes its samples of the run in one loop, then the mixer
// goes through them tick by tick. The channels share nothing within a run (each has its
// own status bit, and only register writes, which end a run, change what they read), so
// this makes what tick after tick would. While a channel is off it makes silence and
// stays off.
constexpr int kRunTicks = 256;

// Within a run, the stretches in which no counter of a channel runs out (no length stop,
// envelope or sweep step) take only the waveform: `span` makes up to `most` samples of one
// (none when the next sample has an event), `sample` makes one sample with its events.
template <class Span, class Sample>
inline void channelRun(s16* out, int n, const s32& on, Span span, Sample sample) {
    int i = 0;
    while (i < n && on) {
        const int k = span(out + i, n - i);
        i += k;
        if (k == 0) out[i++] = s16(s8(sample()));
    }
    for (; i < n; i++)
        out[i] = 0;
}

constexpr u32 kNoLimit = 0xFFFFFFFF;

// Samples before a counter stepped q a sample (and left alone at 0) reaches 0 or below.
inline u32 countdownSpan(s32 count, u32 q) {
    if (count == 0) return kNoLimit;
    return count < 0 ? 0 : (u32(count) - 1) / q;
}

// The same for a length counter, which stops its channel only when enabled; a disabled
// one counts on below 0 and stops counting only on reaching 0 exactly.
inline u32 lengthSpan(s32 length, s32 enabled, u32 q) {
    if (length == 0) return kNoLimit;
    return (enabled && length < 0) ? 0 : (u32(length) - 1) / q;
}

inline void countDownBy(s32& count, u32 passed) {
    if (count != 0) count = s32(u32(count) - passed);
}

inline u32 lower(u32 a, u32 b) {
    return a < b ? a : b;
}

template <int Channel> int squareSpan(s16* out, int most) {
    const GbSquare& c = kSquares[Channel];
    const u32 q = u32(soundQuality);
    u32 k = lower(u32(most), lengthSpan(psg.*c.length, psg.*c.lengthEnabled, q));
    k = lower(k, countdownSpan(psg.*c.envelopeCount, q));
    if (Channel == 0) k = lower(k, countdownSpan(psg.ch1SweepCount, q));
    if (k == 0) return 0;
    if (psg.*c.length != 0 || !(psg.*c.lengthEnabled)) {
        u32 phase = u32(psg.*c.phase);
        const u32 add = q * u32(psg.*c.step);
        const s8* duty = psg.*c.duty ? psg.*c.duty : squareDutyPatterns[2];
        const int volume = psg.*c.volume;
        for (u32 j = 0; j < k; j++) {
            phase = (phase + add) & kPhaseMask;
            out[j] = s16(s8(volume * duty[phase >> 24]));
        }
        psg.*c.phase = s32(phase);
    } else {
        for (u32 j = 0; j < k; j++)
            out[j] = 0;
    }
    const u32 passed = k * q;
    countDownBy(psg.*c.length, passed);
    countDownBy(psg.*c.envelopeCount, passed);
    if (Channel == 0) countDownBy(psg.ch1SweepCount, passed);
    return int(k);
}

int waveSpan(s16* out, int most) {
    const u32 q = u32(soundQuality);
    const u32 k = lower(u32(most), lengthSpan(psg.ch3Length, psg.ch3LengthEnabled, q));
    if (k == 0) return 0;
    if (psg.ch3Length != 0 || !psg.ch3LengthEnabled) {
        const u8* wave = gbBusMemory + kGbIoWaveRam;
        u32 phase = u32(psg.ch3Phase);
        const u32 add = q * u32(psg.ch3Step);
        const int code = psg.ch3VolumeCode & 3;
        for (u32 j = 0; j < k; j++) {
            phase = (phase + add) & kPhaseMask;
            const u8 byte = wave[phase >> 25];
            const int nibble = (phase & (1u << 24)) ? (byte & 0x0F) : (byte >> 4);
            int sample = 0;
            switch (code) {
            case 1: sample = 2 * nibble - 16; break;
            case 2: sample = nibble - 8; break;
            case 3: sample = (2 * nibble - 16) >> 2; break;
            default: break;
            }
            out[j] = s16(s8(sample));
        }
        psg.ch3Phase = s32(phase);
    } else {
        for (u32 j = 0; j < k; j++)
            out[j] = 0;
    }
    countDownBy(psg.ch3Length, k * q);
    return int(k);
}

int noiseSpan(s16* out, int most) {
    const u32 q = u32(soundQuality);
    u32 k = lower(u32(most), lengthSpan(psg.ch4Length, psg.ch4LengthEnabled, q));
    k = lower(k, countdownSpan(psg.ch4EnvelopeCount, q));
    if (k == 0) return 0;
    if (psg.ch4ClockShift <= 12 && (psg.ch4Length != 0 || !psg.ch4LengthEnabled)) {
        u32 shiftPhase = u32(psg.ch4ShiftPhase);
        u32 phase = u32(psg.ch4Phase);
        u32 lfsr = u32(psg.ch4Lfsr);
        const u32 shiftAdd = q * u32(psg.ch4ShiftStep);
        const u32 add = q * u32(psg.ch4Step);
        const int top = psg.ch4SevenBit ? 6 : 14;
        const int volume = psg.ch4Volume;
        for (u32 j = 0; j < k; j++) {
            const u32 phaseB = (shiftPhase & kNoisePhaseMask) + shiftAdd;
            shiftPhase = phaseB % kNoiseClock;
            phase = (phase + add) & kNoisePhaseMask;
            lfsr = clockLfsr(lfsr, phaseB / kNoiseClock, top);
            out[j] = s16(s8((lfsr & 1) ? volume : -volume));
        }
        psg.ch4ShiftPhase = s32(shiftPhase);
        psg.ch4Phase = s32(phase);
        psg.ch4Lfsr = s32(lfsr);
    } else {
        for (u32 j = 0; j < k; j++)
            out[j] = 0;
    }
    const u32 passed = k * q;
    countDownBy(psg.ch4Length, passed);
    countDownBy(psg.ch4EnvelopeCount, passed);
    return int(k);
}

void runTicks(int n) {
    // Wider than the stored rows: these stores cannot alias the channels' counters.
    s16 rows[4][kRunTicks];
    channelRun(rows[0], n, psg.ch1On, squareSpan<0>, [] { return squareSample(kSquares[0]); });
    channelRun(rows[1], n, psg.ch2On, squareSpan<1>, [] { return squareSample(kSquares[1]); });
    channelRun(rows[2], n, psg.ch3On, waveSpan, [] { return waveSample(); });
    channelRun(rows[3], n, psg.ch4On, noiseSpan, [] { return noiseSample(); });
    // The mixer's settings hold for the run (the output layer changes none of them).
    const bool silent = gbApuSilent != 0;
    const int enables = reg(kGbIoNr51) & soundChannelMask;
    const s32 left = psg.psgVolumeLo;
    const s32 right = psg.psgVolumeHi;
    s32 leftMask[4];
    s32 rightMask[4];
    for (int ch = 0; ch < 4; ch++) {
        leftMask[ch] = (enables & (0x10 << ch)) ? -1 : 0;
        rightMask[ch] = (enables & (0x01 << ch)) ? -1 : 0;
    }
    for (int i = 0; i < n; i++) {
        if (!tickIndexInFrame()) {
            gbApuMix();
        } else {
            s32 a = 0;
            s32 b = 0;
            for (int ch = 0; ch < 4; ch++) {
                const s32 sample = rows[ch][i];
                channelSamples[ch][soundTickIndex] = s8(sample);
                a += sample & leftMask[ch];
                b += sample & rightMask[ch];
            }
            if (silent)
                outputSoundSample(left * 256, right * 256);
            else
                outputSoundSample(a * left * 60, b * right * 60);
        }
        tickSoundOutput();
    }
}

} // namespace

void gbApuWriteRegister(u16 address, u8 value) {
    gbApuCatchUp();
    if (address >= kGbIoNr10 && address <= kGbIoNr14) {
        if (address == kGbIoNr10) {
            reg(address) = value | 0x80;
            loadSweep(value);
        } else {
            writeSquare(kSquares[0], address - 0xFF10, value);
        }
    } else if (address >= kGbIoNr21 && address <= kGbIoNr24) {
        writeSquare(kSquares[1], address - 0xFF15, value);
    } else {
        switch (address) {
        case kGbIoNr30:
            reg(address) = value | 0x7F;
            if (!(value & 0x80)) {
                psg.ch3On = 0;
                clearStatus(2);
            }
            break;
        case kGbIoNr31:
            reg(address) = 0xFF;
            gbApuLengthReload[2] = psg.ch3Length = (256 - value) * kSamplesPerLengthStep;
            break;
        case kGbIoNr32:
            reg(address) = value | 0x9F;
            psg.ch3VolumeCode = (value >> 5) & 3;
            break;
        case kGbIoNr33:
            reg(address) = 0xFF;
            gbApuFrequencyLow[2] = value;
            psg.ch3Step = waveStep(frequencyOf(2));
            break;
        case kGbIoNr34:
            reg(address) = value | 0xBF;
            gbApuFrequencyHigh[2] = value;
            psg.ch3LengthEnabled = (value & 0x40) ? 1 : 0;
            psg.ch3Step = waveStep(frequencyOf(2));
            if ((value & 0x80) && (reg(kGbIoNr30) & 0x80)) {
                setStatus(2);
                psg.ch3Length = gbApuLengthReload[2];
                psg.ch3Phase = 0;
                psg.ch3On = 1;
            }
            break;
        case kGbIoNr41:
            reg(address) = value;
            gbApuLengthReload[3] = psg.ch4Length = (64 - (value & 0x3F)) * kSamplesPerLengthStep;
            break;
        case kGbIoNr42:
            reg(address) = value;
            setEnvelope(value, psg.ch4Volume, psg.ch4EnvelopeUp, psg.ch4EnvelopeStep,
                        psg.ch4EnvelopeCount);
            break;
        case kGbIoNr43:
            reg(address) = value;
            writeNoiseControl(value);
            break;
        case kGbIoNr44:
            reg(address) = value | 0xBF;
            psg.ch4LengthEnabled = (value & 0x40) ? 1 : 0;
            if (value & 0x80) {
                setStatus(3);
                setEnvelope(reg(kGbIoNr42), psg.ch4Volume, psg.ch4EnvelopeUp, psg.ch4EnvelopeStep,
                            psg.ch4EnvelopeCount);
                psg.ch4Length = gbApuLengthReload[3];
                psg.ch4Phase = psg.ch4ShiftPhase = 0;
                psg.ch4Lfsr = psg.ch4SevenBit ? 0x7F : 0x7FFF;
                psg.ch4On = 1;
            }
            break;
        case kGbIoNr50:
            reg(address) = value;
            gbApuVinBits = value & 0x88;
            psg.psgVolumeLo = value & 7;
            psg.psgVolumeHi = (value >> 4) & 7;
            break;
        case kGbIoNr51:
            reg(address) = value;
            psg.psgRouting = value & soundChannelMask;
            break;
        case kGbIoNr52:
            psg.psgMasterOn = (value & kNr52Master) ? 1 : 0;
            if (!psg.psgMasterOn) {
                psg.ch1On = psg.ch2On = psg.ch3On = psg.ch4On = 0;
                reg(address) &= 0xF0;
            }
            reg(address) = u8((reg(address) & 0x0F) | (value & 0xF0) | 0x70);
            break;
        default: reg(address) = value; break; // wave RAM and the unused bytes
        }
    }
    recomputeSilence();
}

void gbApuSquare1() {
    stepSquare(kSquares[0]);
}

void gbApuSquare2() {
    stepSquare(kSquares[1]);
}

void gbApuWave() {
    stepWave();
}

void gbApuNoise() {
    stepNoise();
}

void gbApuMix() {
    const int index = tickIndexInFrame() ? soundTickIndex : 0;
    mixSamples(channelSamples[0][index], channelSamples[1][index], channelSamples[2][index],
               channelSamples[3][index]);
}

void gbApuTick() {
    if (psg.psgMasterOn) {
        const s32 s0 = s8(stepSquare(kSquares[0]));
        const s32 s1 = s8(stepSquare(kSquares[1]));
        const s32 s2 = s8(stepWave());
        const s32 s3 = s8(stepNoise());
        // Outside the frame's rows the channels store nothing and the mixer reads row 0.
        if (tickIndexInFrame())
            mixSamples(s0, s1, s2, s3);
        else
            gbApuMix();
    } else {
        outputSilentSample();
    }
    tickSoundOutput();
}

void gbApuRunPendingTicks() {
    const int t = gbApuPendingTicks;
    gbApuPendingTicks = 0;
    // The sample clock counts half machine cycles, which a double-speed cycle is.
    soundSampleCounter -= gbDoubleSpeed ? t : 2 * t;
    if (soundTicksPerSample <= 0) {
        soundSampleCounter = 0;
        return;
    }
    if (soundSampleCounter >= 0) return;
    const int n = (soundTicksPerSample - 1 - soundSampleCounter) / soundTicksPerSample;
    soundSampleCounter += n * soundTicksPerSample;
    // The channels run whether or not a sound device opened: their length counters and
    // status bits are part of the machine, so a program cannot behave differently (nor a
    // movie desynchronise) with the sound off. Only the hand-over waits for the device.
    if (!gbBusMemory) return;
    if (!psg.psgMasterOn) {
        // Only a register write switches the unit back on.
        for (int i = 0; i < n; i++) {
            outputSilentSample();
            tickSoundOutput();
        }
        return;
    }
    for (int done = 0; done < n; done += kRunTicks)
        runTicks(n - done < kRunTicks ? n - done : kRunTicks);
}

void gbApuReset() {
    gbApuPendingTicks = 0;
    resetSoundOutput();
    soundSampleCounter = 0;
    soundTicksBase = kGbSoundTicksBase;
    soundTicksPerSample = kGbSoundTicksBase * soundQuality;

    psg = {};
    psg.psgMasterOn = 1;
    psg.psgVolumeLo = psg.psgVolumeHi = 7;
    psg.ch1Duty = psg.ch2Duty = squareDutyPatterns[2];
    psg.ch4Lfsr = 0x7F;
    std::memset(gbApuLengthReload, 0, sizeof gbApuLengthReload);
    std::memset(gbApuFrequencyLow, 0, sizeof gbApuFrequencyLow);
    std::memset(gbApuFrequencyHigh, 0, sizeof gbApuFrequencyHigh);
    gbApuNoiseRatio = 0;
    gbApuVinBits = 0;
    std::memset(channelSamples, 0, sizeof channelSamples);
    if (!gbBusMemory) return;

    static constexpr struct {
        u16 address;
        u8 value;
    } kPowerOnWrites[] = {
        {kGbIoNr10, 0x80}, {kGbIoNr11, 0xBF}, {kGbIoNr12, 0xF3}, {kGbIoNr14, 0xBF},
        {kGbIoNr21, 0x3F}, {kGbIoNr22, 0x00}, {kGbIoNr24, 0xBF}, {kGbIoNr30, 0x7F},
        {kGbIoNr31, 0xFF}, {kGbIoNr32, 0xBF}, {kGbIoNr34, 0xBF}, {kGbIoNr41, 0xFF},
        {kGbIoNr42, 0x00}, {kGbIoNr43, 0x00}, {kGbIoNr44, 0xBF}, {kGbIoNr50, 0x77},
        {kGbIoNr51, 0xF3},
    };
    for (const auto& w : kPowerOnWrites)
        gbApuWriteRegister(w.address, w.value);
    const bool sgbHardware = (gbModelBits & kGbModelSgb) != 0;
    gbApuWriteRegister(kGbIoNr52, sgbHardware ? 0xF0 : 0xF1);
    if (gbModelBits & kGbModelMono) {
        gbApuWriteRegister(kGbIoNr50, 0x77);
        gbApuWriteRegister(kGbIoNr51, 0xF3);
    }
    psg.ch1On = psg.ch2On = psg.ch3On = psg.ch4On = 0;
    for (int i = 0; i < 16; i++)
        reg(u16(kGbIoWaveRam + i)) = (i & 1) ? 0xFF : 0x00;
}

void gbApuWriteState(StateStream stream) {
    gbApuCatchUp();
    // The driver's pending start belongs to this session (a load keeps its own).
    stateStartPending = 0;
    stateSilence = kSilenceStored | (gbApuSilent ? 1 : 0);
    stateSampleCounter = soundSampleCounter;
    stateTicksPerSample = gbDoubleSpeed ? soundTicksPerSample / 2 : soundTicksPerSample;
    stateChannelMask = soundChannelMask;
    writeVariableList(stream, kGbSoundVariables);
    const s32 ints[11] = {gbApuLengthReload[0], gbApuFrequencyLow[0], gbApuFrequencyHigh[0],
                          gbApuLengthReload[1], gbApuFrequencyLow[1], gbApuFrequencyHigh[1],
                          gbApuLengthReload[2], gbApuFrequencyLow[2], gbApuFrequencyHigh[2],
                          gbApuLengthReload[3], gbApuNoiseRatio};
    for (s32 value : ints)
        writeStreamInt(stream, value);
    for (int ch = 0; ch < 4; ch++)
        streamWrite(stream, channelSamples[ch], kSampleArrayBytes);
    streamWrite(stream, soundOutputBuffer, kOutputStartBytes);
    writeStreamInt(stream, soundQuality);
}

void gbApuReadState(int, StateStream stream) {
    const s32 startPending = soundStartPending;
    readVariableList(stream, kGbSoundVariables);
    s32 ints[11];
    for (s32& value : ints)
        value = readStreamInt(stream);
    for (int ch = 0; ch < 4; ch++)
        streamRead(stream, channelSamples[ch], kSampleArrayBytes);
    streamRead(stream, soundOutputBuffer, kOutputStartBytes);
    const s32 quality = readStreamInt(stream);
    soundStartPending = startPending;

    gbApuLengthReload[0] = ints[0];
    gbApuFrequencyLow[0] = ints[1] & 0xFF;
    gbApuFrequencyHigh[0] = ints[2] & 0xFF;
    gbApuLengthReload[1] = ints[3];
    gbApuFrequencyLow[1] = ints[4] & 0xFF;
    gbApuFrequencyHigh[1] = ints[5] & 0xFF;
    gbApuLengthReload[2] = ints[6];
    gbApuFrequencyLow[2] = ints[7] & 0xFF;
    gbApuFrequencyHigh[2] = ints[8] & 0xFF;
    gbApuLengthReload[3] = ints[9];
    gbApuNoiseRatio = ints[10];

    // Values from a damaged state stay inside the tables they index.
    psg.psgVolumeLo &= 7;
    psg.psgVolumeHi &= 7;
    psg.ch1Volume &= 15;
    psg.ch2Volume &= 15;
    psg.ch4Volume &= 15;
    psg.ch3VolumeCode &= 3;
    psg.ch4ClockShift &= 15;
    psg.ch1Phase &= s32(kPhaseMask);
    psg.ch2Phase &= s32(kPhaseMask);
    psg.ch3Phase &= s32(kPhaseMask);
    psg.ch1SweepShift &= 7;
    psg.psgRouting &= soundChannelMask;

    const s32 index = soundTickIndex;
    soundTicksBase = kGbSoundTicksBase;
    setSoundQuality(quality);
    soundTickIndex = (index >= 0 && index < kSoundFrameSamples) ? index : 0;
    soundOutputCount = 2 * soundTickIndex;
    if (gbBusMemory) {
        psg.ch1Duty = squareDutyPatterns[reg(kGbIoNr11) >> 6];
        psg.ch2Duty = squareDutyPatterns[reg(kGbIoNr21) >> 6];
    }
    soundSampleCounter = stateSampleCounter;
    if (stateSilence & kSilenceStored)
        gbApuSilent = stateSilence & 1;
    else
        recomputeSilence();
}
