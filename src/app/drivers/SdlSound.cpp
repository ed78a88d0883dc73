#include "app/drivers/SdlSound.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>

#include "app/drivers/AVIWrite.h"
#include "app/drivers/VideoLog.h"
#include "services/shell_services.h"
#include "services/sound_output.h"

SoundSettings soundSettings; // not saved: filled by the shell
CaptureState captureState;   // not saved: the recording commands' state
int soundRingBytes = 29400;  // not saved: set by the driver's open

namespace {

void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<SoundRing*>(user)->pull(stream, len);
}

} // namespace

int soundRate(int quality) {
    return quality == 2 ? 22050 : quality == 4 ? 11025 : 44100;
}

// A sixtieth of a second rounded up to whole stereo samples.
int soundPartBytes(int quality) {
    return quality == 2 ? 1472 : quality == 4 ? 736 : 2940;
}

ISound* makeSdlSound() {
    return new SdlSound;
}

SdlSound::~SdlSound() {
    if (captureState.aviRecorder) {
        delete captureState.aviRecorder;
        captureState.aviRecorder = nullptr;
    }
    captureState.aviRecording = false;
    if (captureState.wavRecorder) {
        captureState.wavRecorder->closeWaveFileIfOpen();
        delete captureState.wavRecorder;
        captureState.wavRecorder = nullptr;
    }
    captureState.wavRecording = false;
    if (device_) SDL_CloseAudioDevice(device_);
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (device_) soundOutputOpen = 0;
}

bool SdlSound::openSoundOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        showErrorBox(51, "Cannot create DirectSound %08x", 0x80004005u);
        return false;
    }
    audioInitialised_ = true;
    if (soundQuality != 1 && soundQuality != 2 && soundQuality != 4) soundQuality = 1;
    format_ = pcmStereo16Format(u32(soundRate(soundQuality)));
    soundRingBytes = soundPartBytes(soundQuality) * kSoundRingParts;
    ring_.configure(soundPartBytes(soundQuality));
    ring_.setNotifications(!soundSettings.useOldSync);

    SDL_AudioSpec want{}, have{};
    want.freq = int(format_.samplesPerSecond);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 512;
    want.callback = audioCallback;
    want.userdata = &ring_;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        showErrorBox(53, "Cannot CreateSoundBuffer %08x", 0x80004005u);
        return false;
    }
    // The device runs from now on; the ring stays silent until the shell starts it.
    SDL_PauseAudioDevice(device_, 0);
    soundOutputOpen = 1;
    return true;
}

void SdlSound::holdDevice(bool hold) {
    if (device_) SDL_PauseAudioDevice(device_, hold ? 1 : 0);
}

void SdlSound::pauseSoundOutput() {
    if (device_) ring_.stop();
}

void SdlSound::rewindSoundOutput() {
    if (device_) ring_.rewind();
}

void SdlSound::resumeSoundOutput() {
    if (device_) ring_.play();
}

bool SdlSound::isSoundPlaying() {
    return device_ && ring_.playing();
}

void SdlSound::zeroPlaybackBuffer() {
    if (device_) ring_.zero();
}

void SdlSound::setPlaybackRate(float speed) {
    if (!device_ || format_.samplesPerSecond == 0 || speed == lastSpeed_) return;
    lastSpeed_ = speed;
    const u32 rate = format_.samplesPerSecond;
    const u32 frequency = u32(std::max(0.06f, std::min(4.0f, speed)) * float(rate));
    ring_.setRate(double(frequency) / rate);
}

void SdlSound::feedRecorders(int n) {
    CaptureState& c = captureState;
    if (c.wavRecording) {
        if (!c.wavRecorder) {
            c.wavRecorder = new WaveRecorderFile;
            if (c.wavRecorder->openWaveFile(c.wavFileName.c_str())) {
                c.wavRecorder->writeWaveFormat(format_);
            } else {
                // A recording that cannot start must not look like one that runs.
                delete c.wavRecorder;
                c.wavRecorder = nullptr;
                c.wavRecording = false;
                if (c.wavRecordingFailed) c.wavRecordingFailed();
                showErrorBox(16, "Error creating file %s", c.wavFileName.c_str());
            }
        }
        if (c.wavRecorder && c.wavRecorder->file) c.wavRecorder->appendWaveData(n);
    }
    logAudioBlock(int(format_.samplesPerSecond), 16, 2, n / 4);
    // A paused recording skips the sound with the pictures, so both resume together.
    if (!soundSettings.altAviRecordMethod && c.aviRecording && c.aviRecorder &&
        !c.aviRecorder->hasFailed() && !c.aviRecorder->isRecordingPaused()) {
        if (!c.aviRecorder->hasAudioStream()) c.aviRecorder->createAudioStream(format_);
        c.aviRecorder->appendAudioBytes(soundOutputBuffer, n);
    }
}

bool SdlSound::shouldWait() const {
    const SoundSettings& s = soundSettings;
    const int throttle = s.throttle == 0 ? 100 : s.throttle;
    if (s.speedKeyHeld || s.frameSearchInRange || !s.synchronize) return false;
    if (throttle > 100 && s.accuratePitchThrottle) return false;
    return throttle >= 6 && throttle <= 400;
}

void SdlSound::submitSoundFrame() {
    // Played and recorded at the nominal rate in emulated time (see SoundRateConverter).
    const int n = convertSoundOutputBlock(
        converter_, std::min<int>(soundOutputByteCount, int(sizeof soundOutputBuffer)));
    if (n <= 0) return;
    AviSyncCounters& sync = aviSyncCounters;
    const u64 bytesPerSecond = format_.bytesPerSecond;
    // Blocks are repeated into the recorders only while the AVI audio is more than a frame
    // behind its video: the first frame of a recording comes before its sound, and blocks a
    // little shorter than a frame (the rate-converted ones) leave the whole frames of audio
    // where they were; repeating them then would put the sound ahead of the picture. In 64
    // bits, so long runs without a recording cannot overflow the product.
    do {
        sync.audioBytesWritten += u64(n);
        // The frame nearest to the sound's end, so the picture keeps within half a frame.
        if (bytesPerSecond)
            sync.framesDue = (sync.audioBytesWritten * 60 + bytesPerSecond / 2) / bytesPerSecond;
        if (device_) feedRecorders(n);
    } while (bytesPerSecond && sync.framesWritten > sync.framesDue + 1);
    if (sync.framesDue > 10000 && sync.framesWritten > 10000) {
        sync.framesWritten -= 10000;
        sync.audioBytesWritten -= bytesPerSecond * 10000 / 60;
        sync.framesDue = (sync.audioBytesWritten * 60 + bytesPerSecond / 2) / bytesPerSecond;
    }
    if (!device_) return;

    const int ringBytes = ring_.ringBytes();
    const u32 w = u32(soundRingWriteOffset) % u32(ringBytes);
    if (shouldWait()) {
        if (!ring_.playing()) {
            soundStartPending = 1;
        } else if (!soundStartPending) {
            // The part [w, w + n] is taken around the ring: at 22050 and 11025 Hz a frame's
            // block is not a whole number of ring parts, so the part regularly runs over the
            // ring's end, and a cursor just past the end is inside it too (read as a plain
            // interval, the writer got a free lap there and the games ran too fast).
            for (;;) {
                const u32 cursor = ring_.playCursor();
                const u32 past = (cursor + u32(ringBytes) - w) % u32(ringBytes);
                if (past > u32(n) || !ring_.playing()) break;
                ring_.waitForPart(kSoundWaitMs);
            }
        }
    }
    const bool silent = (soundSettings.muteFrameAdvance && soundSettings.frameAdvancePending) ||
                        soundSettings.mutedWhileInactive;
    if (silent)
        ring_.writeSilence(int(w), n);
    else
        ring_.write(int(w), reinterpret_cast<const u8*>(soundOutputBuffer), n);
    soundRingWriteOffset = s32((w + u32(n)) % u32(ringBytes));
}
