#pragma once

// The time the cartridge clocks read.

#include "gba/types.h"

// The time the cartridge clocks of both machines read: while a movie is open, the movie's
// time (its creation time plus its frames at 60 per second, in UTC, so replays see the
// same clock); while a movie is being started, 1970-01-01 00:00:00 UTC; otherwise the
// host's (or an injected) clock in local time.
struct ClockTime {
    int year;    // e.g. 2026
    int month;   // 1-12
    int day;     // 1-31
    int weekday; // 0 Sunday - 6 Saturday
    int hour;    // 0-23
    int minute;
    int second;
};

using ClockSecondsSource = s64 (*)();

// Replaces the host clock (null restores it). The movie's time still takes precedence.
void setClockSecondsSource(ClockSecondsSource source);
// Seconds since 1970-01-01 00:00 UTC.
s64 clockNowSeconds();
// The host's (or the injected) clock, whatever the movie: a new movie's id.
s64 hostClockSeconds();
// clockNowSeconds as calendar time: UTC for movie time, local time otherwise.
ClockTime clockLocalTime();
