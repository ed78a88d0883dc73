#pragma once
// The front end's half of the frame boundary: end-of-frame timing (throttle, playback
// rate, quit frame, rewind and battery timers), the frame-skip rule, the speed in the
// title, drawing a finished frame, the windows refreshed after each frame, the filter and
// blender choice and the throttle steps.

#include "filters/filter_framework.h"
#include "gba/types.h"

// A window refreshed after every presented frame while it is attached.
class IUpdateListener {
public:
    virtual ~IUpdateListener() = default;
    virtual void refreshAfterFrame() = 0;
};

// Appends; a listener may be attached more than once.
void attachUpdateListener(IUpdateListener* listener);
// Removes the first entry of the listener; nothing when it is not attached.
void detachUpdateListener(IUpdateListener* listener);
int updateListenerCount();

// Once per emulated frame, before the speed measurement and the drawing decision.
void finishFrontEndFrame();
// Frames to skip before the next drawn frame.
int computeFrameSkip();
// The frame skip of the loaded machine (Game Boy or GBA setting).
int selectActiveFrameSkip();
extern int activeFrameSkip;
// Once a second: "<title prefix> nnn%" (showSpeed 1) or with fps and skip (2).
void writeSpeedToTitle();
// Draws a finished frame (showEmulatedFrame of services/shell_services.h): HUD texts,
// the script overlay and the messages, AVI capture, blending, then presentFrameAndRefresh.
// Nothing once the program is quitting.
void showEmulatedFrame();
// Whether a finished frame goes to the display: always at the normal speed and on a frame
// step; while frames come faster (no sound or clock pacing, the speed key, a throttle over
// 100%) at most one per display refresh.
constexpr uint32_t kDisplayRefreshMs = 16;
bool framePresentDue();
void presentFrameAndRefresh();
// While the game waits (paused or inactive): the frame counter and the input display show
// the keys held now, the coming frame's input; nothing a state keeps changes.
void refreshWaitingHeadUpTexts();
void refreshToolWindows();
// Writes the frame to the AVI recording and the external encoder, repeated while the
// video lags the audio.
void captureAviVideoFrame(int width, int height);

// Filter and blender choice for the current depth and video mode, from the filter
// registry: a filter only at 16 or 32 bits and outside the 1x window and the 320 x 240
// mode; the output size is then the screen size times the filter's scale.
extern ImageFilterProc pixelFilterFn;
extern FrameBlendProc frameBlendFn;
void chooseImageFilter();
void chooseFrameBlender();
// AVI frames written by the video capture, frames the audio so far is due, audio bytes: the
// video capture and the sound driver keep the two streams of a recording in step with them.
struct AviSyncCounters {
    u64 framesWritten = 0;
    u64 framesDue = 0;
    u64 audioBytesWritten = 0;
};
extern AviSyncCounters aviSyncCounters;

// The filters' previous-frame buffer, alive for the whole run.
extern u8 filterDeltaBuffer[kFilterDeltaBytes];
// The window lost the application's attention (it was deactivated and the game waits, or
// runs on unseen): the next frame's timing starts afresh and the filters forget the last
// frame, so the first frame back is filtered whole.
void forgetFrameHistory();

// Other services the frame services call, installed by their owners; null skips them.
extern void (*refreshRamSearchAfterFrame)();

void setThrottlePercent(int percent);
void lowerThrottleStep();
void raiseThrottleStep();
