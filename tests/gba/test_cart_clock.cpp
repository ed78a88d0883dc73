/*
 * Drives the cartridge's real-time clock as a game would, by toggling port lines through bus
 * halfword writes, and checks the replies bit by bit. The fixture pins the time source and the
 * time zone so that expected dates can be computed with the C library. A typical test calls
 * sendCommand, which leaves the chip sending, receiving or idle, then receive, which clocks the
 * reply out.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/cart_clock.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/time_source.h"

namespace {

// 2026-03-14 15:09:26 UTC, a Saturday.
constexpr s64 kInjectedSeconds = 1773500966;

s64 injectedClock() {
    return kInjectedSeconds;
}

class CartClock : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        setClockSecondsSource(injectedClock);
        rtcActive = 1;
        // A zone away from UTC, so local time and movie (UTC) time differ.
        const char* tz = std::getenv("TZ");
        // Copied before setenv, which may invalidate the pointer from getenv. hadTz tells an unset
        // variable from an empty one, so TearDown can restore either.
        savedTz = tz ? tz : "";
        hadTz = tz != nullptr;
        // POSIX offsets count westward, so -5:30 means 5:30 ahead of UTC.
        setenv("TZ", "ZUB-5:30", 1);
        // localtime_r need not look at TZ itself, so each change is followed by tzset.
        tzset();
    }
    void TearDown() override {
        if (hadTz) {
            setenv("TZ", savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        setClockSecondsSource(nullptr);
        rtcActive = 0;
        currentMovie = {};
        movieLoading = 0;
        GbaMachineTest::TearDown();
    }

    std::string savedTz;
    bool hadTz = false;

    void port(u16 value) { gbaWriteHalf(kClockDataPort, value); }

    // Chip select with the clock high, then a command byte, most significant bit first,
    // each bit latched on a rising clock edge.
    void sendCommand(u8 command) {
        gbaWriteHalf(kClockEnablePort, 1);
        // Bit 0 is the clock line, bit 1 data and bit 2 chip select; 7 makes all three outputs
        // from the game's side.
        gbaWriteHalf(kClockDirectionPort, 7);
        // Select is low here and rises in the next write while the clock stays high, which begins
        // a transfer and also ends whatever state the last one left.
        port(1);
        port(5);
        for (int b = 7; b >= 0; b--) {
            const u16 data = u16(((command >> b) & 1) << 1);
            port(u16(4 | data));
            port(u16(5 | data));
        }
    }

    // With the data line an input, each rising edge shifts out one bit, least significant
    // first.
    std::vector<u8> receive(int bytes) {
        gbaWriteHalf(kClockDirectionPort, 5);
        std::vector<u8> out(size_t(bytes), 0);
        for (int i = 0; i < bytes * 8; i++) {
            // The falling edge only prepares the next rise. Bit i of the stream goes to bit i % 8
            // of byte i / 8, so a reply of 0x40 is a single 1 at i = 6.
            port(4);
            port(5);
            const u16 v = u16(gbaReadHalf(kClockDataPort));
            out[size_t(i / 8)] |= u8(((v >> 1) & 1) << (i % 8));
        }
        return out;
    }

    // Builds the seven reply bytes in the chip's order, from year to second, with the weekday
    // between day and hour. struct tm counts years from 1900 and months from 0, hence the
    // additions.
    static std::vector<u8> bcdDateTime(const std::tm& tm) {
        return {bcdOfValue(tm.tm_year + 1900), bcdOfValue(tm.tm_mon + 1), bcdOfValue(tm.tm_mday),
                bcdOfValue(tm.tm_wday),        bcdOfValue(tm.tm_hour),    bcdOfValue(tm.tm_min),
                bcdOfValue(tm.tm_sec)};
    }
};

} // namespace

TEST_F(CartClock, BcdOfValue) {
    // Only the last two decimal digits survive, so 126 and 2026 both give 0x26.
    const int cases[][2] = {{126, 0x26}, {59, 0x59}, {0, 0}, {2026, 0x26}, {99, 0x99}, {7, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(bcdOfValue(c[0]), c[1]) << c[0];
}

TEST_F(CartClock, WithoutAClockThePortsAreRom) {
    rtcActive = 0;
    writeLe16(romBuffer + 0xC4, 0xBEEF);
    EXPECT_EQ(gbaReadHalf(kClockDataPort), 0xBEEFu);
    // The refused write returns false and leaves the enable state at 0.
    EXPECT_FALSE(writeCartClockPort(kClockEnablePort, 1));
    EXPECT_EQ(cartClockState.enable, 0);
    rtcActive = 1;
    EXPECT_EQ(gbaReadHalf(kClockDataPort), 0u);
    EXPECT_EQ(gbaReadByte(kClockDataPort), 0xEF) << "bytes reach the ROM";
}

TEST_F(CartClock, DateAndTimeInLocalTime) {
    sendCommand(0x65);
    EXPECT_EQ(cartClockState.protocol, CLOCK_SENDING);
    const std::time_t t = std::time_t(kInjectedSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_hour, 20) << "15:09 UTC is 20:39 here";
    EXPECT_EQ(receive(7), bcdDateTime(tm));
    EXPECT_EQ(cartClockState.protocol, CLOCK_IDLE);

    // 0x67 asks for the time alone, the last three bytes of the full reply.
    sendCommand(0x67);
    const std::vector<u8> time = {bcdOfValue(tm.tm_hour), bcdOfValue(tm.tm_min),
                                  bcdOfValue(tm.tm_sec)};
    EXPECT_EQ(receive(3), time);
}

TEST_F(CartClock, MovieTimeIsUtcAndStartingIsTheEpoch) {
    currentMovie.state = MOVIE_PLAYING;
    currentMovie.header.movieId = 1000000000;
    // 3600 frames add 60 seconds to the movie's start, and the injected clock plays no part.
    currentMovie.currentFrame = 3600;
    sendCommand(0x65);
    const std::time_t t = std::time_t(1000000000 + 60);
    std::tm tm{};
    gmtime_r(&t, &tm);
    EXPECT_EQ(receive(7), bcdDateTime(tm));

    currentMovie = {};
    movieLoading = 1;
    sendCommand(0x65);
    // 1970-01-01 00:00:00, a Thursday.
    EXPECT_EQ(receive(7), (std::vector<u8>{0x70, 0x01, 0x01, 0x04, 0, 0, 0}));
}

TEST_F(CartClock, ControlCommandsAndUnknownOnes) {
    sendCommand(0x63);
    EXPECT_EQ(receive(1), std::vector<u8>{0x40}) << "24-hour mode";

    sendCommand(0x62);
    EXPECT_EQ(cartClockState.protocol, CLOCK_RECEIVING);
    // sendCommand left the data line as an output, so the argument can follow without a direction
    // change.
    for (int i = 0; i < 8; i++) { // 0xA5, least significant bit first
        const u16 data = u16(((0xA5 >> i) & 1) << 1);
        port(u16(4 | data));
        port(u16(5 | data));
    }
    EXPECT_EQ(cartClockState.data[0], 0xA5);
    EXPECT_EQ(cartClockState.protocol, CLOCK_IDLE);

    headlessShell.errors.clear();
    sendCommand(0x61);
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_EQ(headlessShell.errors[0], "Unknown RTC command 61");
    EXPECT_EQ(cartClockState.protocol, CLOCK_IDLE);

    // The same two writes open a transfer in sendCommand, so staying idle here is due to the
    // enable port.
    gbaWriteHalf(kClockEnablePort, 0);
    port(1);
    port(5);
    EXPECT_EQ(cartClockState.protocol, CLOCK_IDLE) << "a disabled port ignores the data line";

    // Leaves the chip enabled and in mid-reply, so the reset has something to clear.
    sendCommand(0x65);
    gbaReset();
    EXPECT_EQ(cartClockState.protocol, CLOCK_IDLE);
    EXPECT_EQ(cartClockState.enable, 0) << "reset clears the clock state";
}
