#pragma once
// The front end's half of the frame boundary: end-of-frame timing (throttle, playback
// rate, quit frame, rewind and battery timers), the frame-skip rule, the speed in the
// title, drawing a finished frame, the windows refreshed after each frame, the filter and
// blender choice and the throttle steps.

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
void presentFrameAndRefresh();
void refreshToolWindows();
// Writes the frame to the AVI recording and the external encoder, repeated while the
// video lags the audio.
void captureAviVideoFrame(int width, int height);

// Filter and blender choice for the current depth and video mode.
using PixelFilterFn = void (*)(u8* source, u32 sourcePitch, u8* delta, u8* target, u32 targetPitch,
                               int width, int height);
using FrameBlendFn = void (*)(u8* pixels, u32 pitch, int width, int height);
// Set by the filter registry's owner: the function of a filter number 1..20 (or blend
// type 1..2) at 16 or 32 bits per pixel, null when there is none.
extern PixelFilterFn (*pixelFilterLookup)(int filter, int bitsPerPixel);
extern FrameBlendFn (*frameBlendLookup)(int blendType, int bitsPerPixel);
extern PixelFilterFn pixelFilterFn;
extern FrameBlendFn frameBlendFn;
// Output scale of a filter number: 1 for 0, 3 for 15-17 and 19, 4 for 18 and 20, else 2.
int filterScale(int filter);
void chooseImageFilter();
void chooseFrameBlender();
constexpr int kFilterDeltaBytes = 1003328;
extern u8 filterDeltaBuffer[kFilterDeltaBytes];

// Other services the frame services call, installed by their owners; null skips them.
extern void (*refreshRamSearchAfterFrame)();

void setThrottlePercent(int percent);
void lowerThrottleStep();
void raiseThrottleStep();
