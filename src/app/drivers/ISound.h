#pragma once

// The sound output as the front end sees it.
class ISound {
public:
    virtual ~ISound() = default;
    virtual bool openSoundOutput() = 0;
    // Stops playback if it plays.
    virtual void pauseSoundOutput() = 0;
    // Stops and moves the play position to the start of the ring.
    virtual void rewindSoundOutput() = 0;
    // Plays looping.
    virtual void resumeSoundOutput() = 0;
    // Takes one block of soundOutputBuffer (soundOutputByteCount bytes).
    virtual void submitSoundFrame() = 0;
    // Plays faster or slower than real time (1.0 = real time).
    virtual void setPlaybackRate(float speed) = 0;
    virtual bool isSoundPlaying() = 0;
    // Fills the whole output ring with silence.
    virtual void zeroPlaybackBuffer() {}
};
