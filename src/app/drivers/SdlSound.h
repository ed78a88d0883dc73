#pragma once
// The sound driver: plays the machines' 16-bit stereo output through a ring of ten parts,
// each a sixtieth of a second, fed to the audio device's callback; paces emulation by
// waiting until the play cursor has left the part it writes next; hands every block to the
// recorders (WAV, AVI, video log) first and keeps the AVI audio in step with its video.

#include <string>

#include "app/drivers/ISound.h"
#include "app/drivers/SoundRing.h"
#include "app/drivers/WaveRecorderFile.h"
#include "app/frame_services.h"
#include "gba/types.h"
#include "services/sound_output.h"

class AVIWrite;

// What the driver reads of the shell; keys of section "preferences" in quotes.
struct SoundSettings {
    bool synchronize = true;            // "synchronize"
    int throttle = 100;                 // "throttle" (percent; 0 counts as 100)
    bool accuratePitchThrottle = false; // "accuratePitchThrottle"
    bool useOldSync = false;            // "useOldSync": poll instead of waiting on parts
    bool muteFrameAdvance = false;      // "muteFrameAdvance"
    bool altAviRecordMethod = false;    // "altAviRecordMethod"
    bool frameAdvancePending = false;   // a one-frame advance is running
    bool mutedWhileInactive = false;    // the shell mutes sound while the window is inactive
    bool speedKeyHeld = false;
    bool frameSearchInRange = false;
    // Posts a screen message (slot, milliseconds, text); null: none.
    void (*postScreenMessage)(int slot, int durationMs, const char* text) = nullptr;
};
extern SoundSettings soundSettings;

// The recorders the sound driver feeds; the shell's recording commands own the flags and
// the file name, the driver's destructor ends both recordings.
struct CaptureState {
    AVIWrite* aviRecorder = nullptr;
    bool aviRecording = false;
    WaveRecorderFile* wavRecorder = nullptr;
    bool wavRecording = false;
    std::string wavFileName;
    // Told when the WAV file could not be created (the recording has ended); null: nobody.
    void (*wavRecordingFailed)() = nullptr;
};
extern CaptureState captureState;

// Bytes of one part at a sound quality (1, 2 or 4); any other counts as 1.
int soundPartBytes(int quality);
int soundRate(int quality);
extern int soundRingBytes;

class SdlSound : public ISound {
public:
    SdlSound() = default;
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool openSoundOutput() override;
    void pauseSoundOutput() override;
    void rewindSoundOutput() override;
    void resumeSoundOutput() override;
    void submitSoundFrame() override;
    void setPlaybackRate(float speed) override;
    bool isSoundPlaying() override;
    void zeroPlaybackBuffer() override;

    SoundRing& ring() { return ring_; }
    // Holds the device's callback (tests move the play cursor by hand meanwhile).
    void holdDevice(bool hold);
    const WaveFormat& outputFormat() const { return format_; }

private:
    void feedRecorders(int n);
    bool shouldWait() const;

    u32 device_ = 0; // the audio device, 0 when none
    bool audioInitialised_ = false;
    WaveFormat format_{};
    float lastSpeed_ = -1.0f; // unset: the first call always sets the rate
    SoundRing ring_;
    SoundRateConverter converter_;
};

ISound* makeSdlSound();
