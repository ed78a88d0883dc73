// The time the cartridge clocks read: the movie's, a test's or the host's.

#include "services/time_source.h"

#include <ctime>

#include "services/movie/movie_engine.h"

namespace {
ClockSecondsSource injectedSource = nullptr; // not saved: a test seam
} // namespace

void setClockSecondsSource(ClockSecondsSource source) {
    injectedSource = source;
}

namespace {

bool movieTime() {
    return isMovieActive() || movieLoading;
}

} // namespace

s64 hostClockSeconds() {
    if (injectedSource) return injectedSource();
    return s64(std::time(nullptr));
}

s64 clockNowSeconds() {
    // Whole seconds only: with movieId 1000, frame 150 gives 1002, and the clock next moves at
    // frame 180.
    if (isMovieActive()) return s64(currentMovie.header.movieId) + currentMovie.currentFrame / 60;
    if (movieLoading) return 0;
    if (injectedSource) return injectedSource();
    return s64(std::time(nullptr));
}

ClockTime clockLocalTime() {
    const std::time_t t = std::time_t(clockNowSeconds());
    std::tm tm{};
    // Covers the same two movie cases as clockNowSeconds, so the host's time zone cannot shift
    // movie time.
    if (movieTime()) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
            tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}
