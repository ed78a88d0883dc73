#pragma once
// The looping output ring of ten parts that the sound driver writes one part at a time and
// the audio device's callback reads. The callback advances the play cursor and signals the
// writer at every part boundary it passes, like the notification positions of a hardware
// buffer; the writer waits on that signal, at most 50 ms per look.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "gba/types.h"

constexpr int kSoundRingParts = 10;
constexpr int kSoundWaitMs = 50;

class SoundRing {
public:
    // Silent, stopped, cursor 0; ringBytes = partBytes x kSoundRingParts.
    void configure(int partBytes);
    int ringBytes() const { return ringBytes_; }
    int partBytes() const { return partBytes_; }

    // Writer side (the GUI thread).
    u32 playCursor();
    bool playing();
    void play();
    void stop();
    // Stops and moves the play cursor to 0.
    void rewind();
    // Copies n bytes in at offset, continuing at the start of the ring past its end.
    void write(int offset, const u8* data, int n);
    void writeSilence(int offset, int n);
    void zero();
    // Waits until the reader passes a part boundary or the time runs out; true when signalled.
    // Consumes the signal (an auto-reset event).
    bool waitForPart(int timeoutMs = kSoundWaitMs);
    // Playback speed as a ratio of the output rate (1.0 real time); the reader resamples.
    void setRate(double ratio);
    double rate();
    int rateChanges();
    // Notifications off: waitForPart returns at once (the writer then polls).
    void setNotifications(bool on);

    // Reader side (the audio callback): fills out with bytes of 16-bit stereo frames; silence
    // while stopped.
    void pull(u8* out, int bytes);

private:
    void signalLocked();

    std::mutex mutex_;
    std::condition_variable partPassed_;
    std::vector<u8> ring_;
    int partBytes_ = 0;
    int ringBytes_ = 0;
    u64 cursor_ = 0;        // 32.32 fixed point byte position of the next frame read
    u64 step_ = 4ull << 32; // bytes advanced per output frame, 32.32
    bool playing_ = false;
    bool signalled_ = false;
    bool notifications_ = true;
    int rateChanges_ = 0;
};
