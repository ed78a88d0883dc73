#include "services/movie/movie_status_text.h"

#include <cstdio>
#include <cstring>

#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/system.h"

u32 inputAutofireMask = 0;      // not saved: the front end's
u32 inputAutofirePhaseMask = 0; // not saved: the front end's
u32 inputAutoholdMask = 0;      // not saved: the front end's

namespace {

constexpr int kUntilReplaced = -1;
constexpr int kLeadingBlanks = 4;
constexpr int kWindowFontMethod = 2; // "textMethod" 2: the platform's fonts, no colours

// The letter of controller-word bit n, and the order the display shows the bits in:
// Left, Up, Right, Down, A, B, L, R, Start, Select, the four motion directions, reset
// request, reset applied.
constexpr char kButtonLetters[] = "ABsS><^vRL!?{}v^";
constexpr int kDisplayOrder[16] = {5, 6, 4, 7, 0, 1, 9, 8, 3, 2, 12, 15, 13, 14, 11, 10};

// Appends to out (of size bytes) what fits.
void append(char* out, int size, const char* format, long long a, long long b = 0) {
    const size_t used = std::strlen(out);
    if (used + 1 >= size_t(size)) return;
    std::snprintf(out + used, size_t(size) - used, format, a, b);
}

void appendText(char* out, int size, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 >= size_t(size)) return;
    std::snprintf(out + used, size_t(size) - used, "%s", text);
}

// Counters are shown as the signed 32-bit numbers they always were.
long long shown(u32 value) {
    return s32(value);
}

} // namespace

void formatMovieFrameCounterText(char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!showFrameCounter) return;
    const u32 frame = getMovieCurrentFrame();
    const u32 length = getMovieLength();
    const MovieEditMode mode = getMovieEditMode();
    if (isMoviePlaying() || isMovieFinished()) {
        append(out, size, "%lld / %lld ", shown(frame), shown(length));
        if (mode == EDIT_OVERWRITE) appendText(out, size, "[W]");
        if (mode == EDIT_XOR) appendText(out, size, "[X]");
        if (!isMovieReadOnly()) appendText(out, size, "(edit)");
    } else if (isMovieRecording()) {
        if (mode == EDIT_OVERWRITE)
            append(out, size, "%lld / %lld (overwrite)", shown(frame), shown(length));
        else if (mode == EDIT_XOR)
            append(out, size, "%lld / %lld (invert)", shown(frame), shown(length));
        else
            append(out, size, "%lld (discard)", shown(frame));
    } else {
        append(out, size, "%lld (no movie)", shown(emulatedFrameCount));
    }
    if (showLagCounter) {
        append(out, size, " | %lld", shown(lagFrameCount));
        if (previousFrameLagged) appendText(out, size, " *");
    }
    if (showExtraCounter)
        append(out, size, " | %lld", shown(emulatedFrameCount - frameCounterOrigin));
}

void updateMovieFrameCounterText() {
    char text[128];
    formatMovieFrameCounterText(text, sizeof text);
    postColouredScreenMessage(kFrameCounterSlot, text, kUntilReplaced, nullptr);
}

void updateInputDisplayText() {
    updateInputDisplayTextFor(currentControllerWords[0]);
}

void updateInputDisplayTextFor(u32 liveWord) {
    char text[kInputDisplayChars + 1];
    char codes[kInputDisplayChars + 1];
    std::memset(text, ' ', kInputDisplayChars);
    text[kInputDisplayChars] = 0;
    codes[kInputDisplayChars] = 0;

    // The movie's input for the coming frame, all green.
    std::memset(codes, kCodeGreen, kInputDisplayChars);
    const bool movieShown = showInputDisplay && isMovieActive();
    if (movieShown) {
        for (int i = 0; i < 16; i++) {
            const int bit = kDisplayOrder[i];
            if ((nextControllerWords[0] >> bit) & 1) text[kLeadingBlanks + i] = kButtonLetters[bit];
        }
    }
    postColouredScreenMessage(kMovieInputSlot, text, kUntilReplaced, movieShown ? codes : nullptr);

    // The live input of controller 0.
    std::memset(text, ' ', kInputDisplayChars);
    std::memset(codes, kCodeWhite, kInputDisplayChars);
    const u32 live = liveWord & 0xFFFF;
    const u32 fireMask = inputAutofireMask | inputAutofirePhaseMask;
    bool coloured = true;
    if (showInputDisplay) {
        coloured = textMethod != kWindowFontMethod;
        for (int i = 0; i < 16; i++) {
            const int bit = kDisplayOrder[i];
            const int at = kLeadingBlanks + i;
            const char letter = kButtonLetters[bit];
            const bool pressed = (live >> bit) & 1;
            const bool held = (inputAutoholdMask >> bit) & 1;
            const bool fire = (fireMask >> bit) & 1;
            const bool released = ((inputDisplayWord[0] >> bit) & 1) && !pressed && !held && !fire;
            if (!coloured) {
                if (pressed) text[at] = letter;
            } else if (held) {
                text[at] = letter;
                codes[at] = pressed ? kCodeYellow : kCodeRed;
            } else if (fire && !pressed) {
                text[at] = letter;
                codes[at] = kCodeBlue;
            } else if (released) {
                text[at] = letter;
                codes[at] = kCodeBlack;
            } else if (pressed) {
                text[at] = letter;
            }
        }
    }
    postColouredScreenMessage(kLiveInputSlot, text, kUntilReplaced, coloured ? codes : nullptr);
    inputDisplayWord[0] =
        live | ((inputAutofireMask | inputAutofirePhaseMask | inputAutoholdMask) & 0xFFFF);
}
