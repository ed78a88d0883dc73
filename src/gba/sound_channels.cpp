// The four sound-generator channels: register writes and steps.

#include "gba/sound_channels.h"

#include <cstring>

#include "gba/direct_sound.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "services/system.h"

// Simulates two square channels, a wave channel and a noise channel, all kept in psg and in the
// register bytes of ioBuffer. gbaWriteSoundRegister turns register writes into counters and phase
// steps. The step functions then store a signed sample per channel in channelSamples at
// soundTickIndex, and afterwards run the length, envelope and sweep counters. Phases and counters
// advance by soundQuality, so a coarser quality takes bigger steps. A write with bit 7 set to the
// last register byte of a channel restarts it from the stored bytes.
PsgState psg = {}; // saved in states (soundStateVariables, soundWaveBankVariables)
// Rows 0 and 1 are the square channels, row 2 is the wave channel and row 3 is noise.
s8 channelSamples[kSoundChannelRows][kSoundFrameSamples] = {}; // saved in states

// The top two bits of the length byte pick the row, which is high for 4, 8, 16 or 24 of its 32
// entries. Values of 1 and -1 make a sample a plain product with the volume.
const s8 squareDutyPatterns[4][32] = {
    {1,  1,  1,  1,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1,  1,  1,  1,  1,  1,  1,  1,  -1, -1, -1, -1, -1, -1, -1, -1,
     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  1,  1,  1,
     1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1},
};

// 2^20 for r = 0, else 2^20 / (2r) rounded to nearest.
const s32 noiseRateTable[8] = {0x100000, 0x80000, 0x40000, 0x2AAAB,
                               0x20000,  0x1999A, 0x15555, 0x12492};

// 2^(s+1) for shifts 0-13; 14 and 15 hold 1, but the step keeps every shift above 12 silent.
const s32 noiseDivisorTable[16] = {2,   4,    8,    16,   32,   64,    128, 256,
                                   512, 1024, 2048, 4096, 8192, 16384, 1,   1};

namespace {

// The phase has 29 bits. Its top five, phase >> 24, index the 32 entries of a duty pattern.
constexpr u32 kSquarePhaseMask = 0x1FFFFFFF;
// One 4-bit wave sample spans 2^24 phase units. A bank of 32 samples therefore needs 29 bits and
// both banks together need 30.
constexpr u32 kWavePhaseMaskOneBank = 0x1FFFFFFF;
constexpr u32 kWavePhaseMaskTwoBanks = 0x3FFFFFFF;
// The noise shift register moves once each time ch4ShiftPhase gathers this much.
constexpr s32 kNoiseClock = 1 << 21;

// One square channel: its fields, then (in this order) the offsets of its duty and length
// byte, its envelope byte and its frequency, its status bit and its row of samples.
struct SquareChannel : PsgSquareFields {
    u32 lengthOffset;
    u32 envelopeOffset;
    u32 frequencyOffset;
    u8 statusBit;
    int row;
};

// The inherited fields are member pointers into psg, used as psg.*c.volume, so one set of routines
// serves both channels.
constexpr SquareChannel kSquare1 = {
    kPsgSquareFields[0], kIoSound1DutyLength, kIoSound1Envelope, kIoSound1Frequency, 0x01, 0};
constexpr SquareChannel kSquare2 = {
    kPsgSquareFields[1], kIoSound2DutyLength, kIoSound2Envelope, kIoSound2Frequency, 0x02, 1};

s32 frequencyAt(u32 lowOffset) {
    return s32((ioBuffer[lowOffset + 1] & 7) << 8 | ioBuffer[lowOffset]);
}

s32 squareStepOf(s32 frequency) {
    // The frequency has 11 bits, so the divisor is at least 1. For 1792 it is 256 and the step is
    // 0x600000, which runs through the pattern in about 85 ticks at quality 1.
    return s32(0x60000000 / (2048 - frequency));
}

void clearStatus(u8 bit) {
    ioBuffer[kIoSoundcntX] = u8(ioBuffer[kIoSoundcntX] & ~bit);
}

// The envelope byte of channels 1, 2 and 4: bits 4-7 start volume, bit 3 up, 0-2 rate.
void writeEnvelope(u32 offset, u8 value, s32& up, s32& step, s32& volume) {
    ioBuffer[offset] = value;
    up = (value >> 3) & 1;
    step = (value & 7) * kSamplesPerEnvelopeStep;
    // Start volume 0 with direction down silences the channel at once. Other values leave the
    // running volume alone until a restart.
    if ((value & 0xF8) == 0) volume = 0;
}

void restartEnvelope(u8 envelope, s32& volume, s32& up, s32& step, s32& count) {
    volume = envelope >> 4;
    up = (envelope >> 3) & 1;
    step = count = (envelope & 7) * kSamplesPerEnvelopeStep;
}

s32 ch1SweepStepOf(u8 sweep) {
    return ((sweep >> 4) & 7) * kSamplesPerSweepStep;
}

// Starts the channel over from the register bytes in ioBuffer. It does not set the phase step,
// which writeSquare computes just before calling it.
void restartSquare(const SquareChannel& c) {
    ioBuffer[kIoSoundcntX] |= c.statusBit;
    restartEnvelope(ioBuffer[c.envelopeOffset], psg.*c.volume, psg.*c.envelopeUp,
                    psg.*c.envelopeStep, psg.*c.envelopeCount);
    // The register counts up to 64, so a stored 0 gives the longest sound, 64 length steps, and 63
    // gives one.
    psg.*c.length = (64 - (ioBuffer[c.lengthOffset] & 0x3F)) * kSamplesPerLengthStep;
    // Only the first square channel has a sweep.
    if (c.row == 0) {
        const u8 sweep = ioBuffer[kIoSound1Sweep];
        psg.ch1SweepStep = psg.ch1SweepCount = ch1SweepStepOf(sweep);
        psg.ch1SweepShift = sweep & 7;
        psg.ch1SweepDown = (sweep >> 3) & 1;
        psg.ch1SweepSpare = 0;
    }
    psg.*c.phase = 0;
    psg.*c.on = 1;
}

void writeSquare(const SquareChannel& c, u32 offset, u8 value) {
    if (offset == c.lengthOffset) {
        ioBuffer[offset] = value;
        psg.*c.duty = squareDutyPatterns[value >> 6];
        psg.*c.length = (64 - (value & 0x3F)) * kSamplesPerLengthStep;
    } else if (offset == c.envelopeOffset) {
        writeEnvelope(offset, value, psg.*c.envelopeUp, psg.*c.envelopeStep, psg.*c.volume);
    } else {
        // Either frequency byte reloads the length from the stored length byte.
        const bool high = offset != c.frequencyOffset;
        // The mask keeps the restart bit, the length enable bit and the top three frequency bits.
        ioBuffer[offset] = high ? u8(value & 0xC7) : value;
        if (high) psg.*c.lengthEnabled = (value >> 6) & 1;
        psg.*c.length = (64 - (ioBuffer[c.lengthOffset] & 0x3F)) * kSamplesPerLengthStep;
        // Must follow the store above, because frequencyAt reads the frequency back from ioBuffer.
        psg.*c.step = squareStepOf(frequencyAt(c.frequencyOffset));
        if (high && (value & 0x80)) restartSquare(c);
    }
}

// This channel has no envelope to reload, and its length register uses all eight bits, hence 256
// where the others have 64.
void restartWave() {
    ioBuffer[kIoSoundcntX] |= 0x04;
    psg.ch3Length = (256 - ioBuffer[kIoSound3Length]) * kSamplesPerLengthStep;
    psg.ch3Phase = 0;
    psg.ch3On = 1;
}

void setNoiseSteps(u8 control) {
    const int rate = noiseRateTable[control & 7];
    const int shift = control >> 4;
    psg.ch4SevenBit = (control >> 3) & 1;
    psg.ch4ClockShift = shift;
    psg.ch4Step = s32(rate * kSoundSampleRateFactor);
    // The division by the shift's divisor comes before the scaling to the sample rate. Control
    // 0x10 gives 0x100000 / 4 = 0x40000 ahead of that factor.
    psg.ch4ShiftStep = s32((rate / noiseDivisorTable[shift]) * kSoundSampleRateFactor);
}

void restartNoise() {
    ioBuffer[kIoSoundcntX] |= 0x08;
    restartEnvelope(ioBuffer[kIoSound4Envelope], psg.ch4Volume, psg.ch4EnvelopeUp,
                    psg.ch4EnvelopeStep, psg.ch4EnvelopeCount);
    psg.ch4Length = (64 - (ioBuffer[kIoSound4Length] & 0x3F)) * kSamplesPerLengthStep;
    psg.ch4Phase = psg.ch4ShiftPhase = 0;
    setNoiseSteps(ioBuffer[kIoSound4Control]);
    // Needs ch4SevenBit from setNoiseSteps above. The start value must not be zero, since the
    // feedback of an all-zero register is zero and the noise would stand still.
    psg.ch4Lfsr = psg.ch4SevenBit ? 0x7F : 0x7FFF;
    psg.ch4On = 1;
}

// The counter runs whether or not the length is enabled, but only an enabled one stops the channel
// and clears its status bit. A counter already at 0 is left alone.
void lengthStep(s32& length, s32 enabled, s32& on, u8 statusBit, int q) {
    if (length == 0) return;
    length = psgCountDown(length, q);
    if (length <= 0 && enabled) {
        clearStatus(statusBit);
        on = 0;
    }
}

void sweepStep(int q) {
    // A count of 0 means no sweep is running, either because its time is set to 0 or because it
    // overflowed.
    if (psg.ch1SweepCount == 0) return;
    psg.ch1SweepCount = psgCountDown(psg.ch1SweepCount, q);
    if (psg.ch1SweepCount > 0) return;
    const s32 f = frequencyAt(kIoSound1Frequency);
    s32 n = f;
    // A change that rounds to 0 leaves the frequency as it is, as the hardware does.
    if (psg.ch1SweepShift > 0) {
        // With shift 1 going up, 1000 becomes 1500. The next change would give 2250, above 2047,
        // and switches the channel off. Register writes only produce shifts 0 to 7; the test
        // against 31 keeps the expression defined for other values in the field.
        const s32 change = psg.ch1SweepShift < 31 ? f >> psg.ch1SweepShift : 0;
        n = psg.ch1SweepDown ? f - change : f + change;
    }
    if (n < 0) {
        psg.ch1SweepCount = s32(u32(psg.ch1SweepCount) + u32(psg.ch1SweepStep));
    } else if (n > 2047) {
        psg.ch1SweepCount = 0;
        psg.ch1On = 0;
        clearStatus(0x01);
    } else {
        // The step is added to the remaining count instead of replacing it, so an overshoot below
        // 0 shortens the next interval.
        psg.ch1SweepCount = s32(u32(psg.ch1SweepCount) + u32(psg.ch1SweepStep));
        psg.ch1Step = squareStepOf(n);
        // The new frequency goes back into the registers because the next sweep step starts from
        // them. The upper bits of the high byte are kept.
        ioBuffer[kIoSound1Frequency] = u8(n);
        ioBuffer[kIoSound1Frequency + 1] = u8((ioBuffer[kIoSound1Frequency + 1] & ~7) | (n >> 8));
    }
}

void squareStep(const SquareChannel& c) {
    const int q = soundQuality;
    const bool wasOn = psg.*c.on != 0;
    s8 sample = 0;
    // A channel that is on but whose enabled length has run out gives a zero sample and holds its
    // phase.
    if (wasOn && (psg.*c.length != 0 || !(psg.*c.lengthEnabled))) {
        const u32 phase = (u32(psg.*c.phase) + u32(psg.*c.step) * u32(q)) & kSquarePhaseMask;
        psg.*c.phase = s32(phase);
        sample = s8((psg.*c.duty)[phase >> 24] * psg.*c.volume);
    }
    // Stored even when the channel is off, so no old sample stays in the row. The counters run
    // afterwards, so a new volume or a stop is heard from the next tick.
    channelSamples[c.row][soundTickIndex] = sample;
    if (!wasOn) return;
    lengthStep(psg.*c.length, psg.*c.lengthEnabled, psg.*c.on, c.statusBit, q);
    psgEnvelopeStep(psg.*c.envelopeCount, psg.*c.envelopeStep, psg.*c.envelopeUp, psg.*c.volume, q);
    if (c.row == 0) sweepStep(q);
}

// With bank 0 playing the index falls in 16 to 31, with bank 1 playing in 0 to 15. Games can so
// fill one bank while the other sounds.
u8& waveRamByteNotPlaying(u32 offset) {
    return psg.ch3WaveRam[((offset & 0x0F) + 16) ^ ((psg.ch3Bank & 1) * 16)];
}

} // namespace

// Takes one byte at a time. The value is masked before storing where a register has unused bits,
// and psg receives the decoded fields that the step functions use.
void gbaWriteSoundRegister(u32 offset, u8 value) {
    switch (offset) {
    case kIoSound1Sweep:
        ioBuffer[kIoSound1Sweep] = value & 0x7F;
        psg.ch1SweepShift = value & 7;
        psg.ch1SweepDown = (value >> 3) & 1;
        psg.ch1SweepStep = psg.ch1SweepCount = ch1SweepStepOf(value);
        psg.ch1SweepSpare = 0;
        break;
    case kIoSound1DutyLength:
    case kIoSound1Envelope:
    case kIoSound1Frequency:
    case kIoSound1Frequency + 1: writeSquare(kSquare1, offset, value); break;
    case kIoSound2DutyLength:
    case kIoSound2Envelope:
    case kIoSound2Frequency:
    case kIoSound2Frequency + 1: writeSquare(kSquare2, offset, value); break;
    case kIoSound3Select: {
        ioBuffer[kIoSound3Select] = value & 0xE0;
        // Clearing bit 7 stops the channel at once. Setting it only permits a later restart
        // through the frequency high byte.
        if (!(value & 0x80)) {
            psg.ch3On = 0;
            clearStatus(0x04);
        }
        const s32 bank = (value >> 6) & 1;
        // The I/O window shows the bank that is written, which is the one not playing.
        if (bank != psg.ch3Bank)
            std::memcpy(ioBuffer + kIoWaveRam, psg.ch3WaveRam + (bank ^ 1) * 16, 16);
        psg.ch3Bank = bank;
        psg.ch3TwoBanks = (value >> 5) & 1;
        break;
    }
    case kIoSound3Length:
        ioBuffer[kIoSound3Length] = value;
        psg.ch3Length = (256 - value) * kSamplesPerLengthStep;
        break;
    case kIoSound3Volume:
        ioBuffer[kIoSound3Volume] = value & 0xE0;
        psg.ch3VolumeCode = (value >> 5) & 3;
        psg.ch3Force = (value >> 7) & 1;
        break;
    case kIoSound3Frequency:
        ioBuffer[kIoSound3Frequency] = value;
        // Half the constant of the square channels: for the same frequency value, one bank of 32
        // samples lasts twice as long as a square period.
        psg.ch3Step = s32(0x30000000 / (2048 - frequencyAt(kIoSound3Frequency)));
        break;
    case kIoSound3Frequency + 1:
        ioBuffer[kIoSound3Frequency + 1] = value & 0xC7;
        psg.ch3Step = s32(0x30000000 / (2048 - frequencyAt(kIoSound3Frequency)));
        psg.ch3LengthEnabled = (value >> 6) & 1;
        if ((value & 0x80) && (ioBuffer[kIoSound3Select] & 0x80)) restartWave();
        break;
    case kIoSound4Length:
        ioBuffer[kIoSound4Length] = value & 0x3F;
        psg.ch4Length = (64 - (value & 0x3F)) * kSamplesPerLengthStep;
        break;
    case kIoSound4Envelope:
        writeEnvelope(kIoSound4Envelope, value, psg.ch4EnvelopeUp, psg.ch4EnvelopeStep,
                      psg.ch4Volume);
        break;
    case kIoSound4Control:
        ioBuffer[kIoSound4Control] = value;
        setNoiseSteps(value);
        break;
    case kIoSound4Control + 1:
        ioBuffer[kIoSound4Control + 1] = value & 0xC0;
        psg.ch4LengthEnabled = (value >> 6) & 1;
        if (value & 0x80) restartNoise();
        break;
    case kIoSoundcntL:
        ioBuffer[kIoSoundcntL] = value & 0x77;
        psg.psgVolumeLo = value & 7;
        psg.psgVolumeHi = (value >> 4) & 7;
        break;
    case kIoSoundcntLRouting:
        ioBuffer[kIoSoundcntLRouting] = value;
        // The register keeps the game's full value, while soundChannelMask takes channels out of
        // the routing in use.
        psg.psgRouting = value & soundChannelMask;
        break;
    case kIoSoundcntX:
        // The status bits 0-3 are read-only; switching off leaves them as they were.
        ioBuffer[kIoSoundcntX] = u8((ioBuffer[kIoSoundcntX] & 0x0F) | (value & 0x80));
        psg.psgMasterOn = (value >> 7) & 1;
        // Switching the master bit on again does not revive the channels; each one needs its own
        // restart.
        if (!psg.psgMasterOn) psg.ch1On = psg.ch2On = psg.ch3On = psg.ch4On = 0;
        break;
    default:
        if (offset >= kIoWaveRam && offset < kIoWaveRam + 16) waveRamByteNotPlaying(offset) = value;
        break;
    }
}

void gbaSquare1Step() {
    squareStep(kSquare1);
}

void gbaSquare2Step() {
    squareStep(kSquare2);
}

void gbaWaveStep() {
    const int q = soundQuality;
    if (psg.ch3On && (psg.ch3Length != 0 || !psg.ch3LengthEnabled)) {
        u32 phase = u32(psg.ch3Phase) + u32(psg.ch3Step) * u32(q);
        u8 byte;
        if (psg.ch3TwoBanks) {
            phase &= kWavePhaseMaskTwoBanks;
            byte = psg.ch3WaveRam[phase >> 25];
        } else {
            phase &= kWavePhaseMaskOneBank;
            byte = psg.ch3WaveRam[(psg.ch3Bank & 1) * 16 + (phase >> 25)];
        }
        psg.ch3Phase = s32(phase);
        // The high nibble of a byte plays first, while bit 24 of the phase is clear.
        const int nibble = (phase & 0x01000000) ? byte & 0x0F : byte >> 4;
        // Maps 0 to 15 onto the even values -16 to 14.
        int v = 2 * nibble - 16;
        if (psg.ch3Force) {
            // Three quarters of the volume, whatever the volume code says: -16 becomes -12.
            v = (v + (v >> 1)) >> 1;
        } else {
            switch (psg.ch3VolumeCode) {
            case 0: v = 0; break;
            case 1: break;
            case 2: v >>= 1; break;
            default: v >>= 2; break;
            }
        }
        psg.ch3Output = v;
    }
    // ch3Output is not cleared when the channel stops, so its last level is repeated instead of
    // dropping to zero.
    channelSamples[2][soundTickIndex] = s8(psg.ch3Output);
    if (psg.ch3On) lengthStep(psg.ch3Length, psg.ch3LengthEnabled, psg.ch3On, 0x04, q);
}

void gbaNoiseStep() {
    const int q = soundQuality;
    s8 sample = 0;
    if (psg.ch4ClockShift <= 12 && psg.ch4On && (psg.ch4Length != 0 || !psg.ch4LengthEnabled)) {
        psg.ch4Phase = s32(u32(psg.ch4Phase) + u32(psg.ch4Step) * u32(q));
        psg.ch4ShiftPhase = s32(u32(psg.ch4ShiftPhase) + u32(psg.ch4ShiftStep) * u32(q));
        if (psg.ch4ShiftPhase >= kNoiseClock) {
            // Fast settings can pass several clocks in one tick. A phase of 5000000 gives 2 clocks
            // and leaves 805696 for the next tick.
            const int clocks = psg.ch4ShiftPhase >> 21;
            u32 x = u32(psg.ch4Lfsr);
            // The exclusive or of the two lowest bits enters at bit 6 or bit 14, which gives a
            // pattern of 127 or 32767 steps.
            const int feedback = psg.ch4SevenBit ? 6 : 14;
            for (int i = 0; i < clocks; i++)
                x = (x >> 1) | (((x ^ (x >> 1)) & 1) << feedback);
            psg.ch4Lfsr = s32(x);
            psg.ch4ShiftPhase -= clocks * kNoiseClock;
        }
        psg.ch4Phase %= kNoiseClock;
        psg.ch4ShiftPhase %= kNoiseClock;
        sample = s8((psg.ch4Lfsr & 1) ? psg.ch4Volume : -psg.ch4Volume);
    }
    channelSamples[3][soundTickIndex] = sample;
    if (!psg.ch4On) return;
    lengthStep(psg.ch4Length, psg.ch4LengthEnabled, psg.ch4On, 0x08, q);
    psgEnvelopeStep(psg.ch4EnvelopeCount, psg.ch4EnvelopeStep, psg.ch4EnvelopeUp, psg.ch4Volume, q);
}

// All four channels write to the same soundTickIndex, which is not advanced here.
void gbaStepChannels() {
    squareStep(kSquare1);
    squareStep(kSquare2);
    gbaWaveStep();
    gbaNoiseStep();
}

void gbaResetSound() {
    gbaWriteOwedSilence();
    resetSoundOutput();
    soundTicksPerSample = soundSampleCounter = kSoundTicksBase * soundQuality;

    // These three values must outlive the clearing of psg below, so they are set aside and put
    // back.
    const s32 shiftStep = psg.ch4ShiftStep;
    const s32 shiftPhase = psg.ch4ShiftPhase;
    const s32 routing = psg.psgRouting;
    psg = {};
    psg.psgMasterOn = 1;
    psg.psgVolumeLo = psg.psgVolumeHi = 7;
    // Clearing psg leaves the duty pointers null, and squareStep reads through them. The half-high
    // pattern is the starting choice.
    psg.ch1Duty = psg.ch2Duty = squareDutyPatterns[2];
    psg.ch4Lfsr = 0x7F;
    psg.ch4ShiftStep = shiftStep;
    psg.ch4ShiftPhase = shiftPhase;
    psg.psgRouting = routing;
    directSoundControl = 0;

    // Both banks get the same alternating bytes, so the 16 bytes copied to the I/O window match
    // either bank.
    for (int i = 0; i < 32; i++)
        psg.ch3WaveRam[i] = (i & 1) ? 0xFF : 0x00;
    std::memcpy(ioBuffer + kIoWaveRam, psg.ch3WaveRam, 16);
}
