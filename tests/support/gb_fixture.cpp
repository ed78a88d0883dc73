/*
 * Builds small synthetic cartridges and runs the Game Boy machine from one checkpoint to the next.
 * SetUp clears the session and the machine options, loadImage opens an image and marks the
 * starting tick, and runToCheckpoint then measures from the last mark. After each checkpoint a
 * test calls stepPastCheckpoint before it runs on.
 */
#include "gb_fixture.h"

#include <cstring>

#include "app/open_game.h"
#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "services/time_source.h"

std::vector<u8> makeGbImage(int type, int romCode, int ramCode, u8 colorFlag, u8 sgbFlag) {
    // The size doubles with each code: code 2 gives 0x8000 << 2 = 0x20000 bytes, or 8 banks of
    // 0x4000. Codes from 9 up get the smallest size, while the header still carries the code
    // given.
    std::vector<u8> image(size_t(0x8000) << (romCode < 9 ? romCode : 0), 0);
    image[0x100] = 0x18; // JR -2
    image[0x101] = 0xFE;
    std::memcpy(image.data() + 0x134, "ZUBTEST", 7);
    image[0x143] = colorFlag;
    image[0x146] = sgbFlag;
    image[0x147] = u8(type);
    image[0x148] = u8(romCode);
    image[0x149] = u8(ramCode);
    // Each ROM bank starts with its own number, so tests can tell which bank a page shows.
    for (size_t bank = 1; bank < image.size() / 0x4000; bank++) {
        // Low byte first, then high byte. Code 8 makes 512 banks, so bank 256 reads 00 01 and
        // stays distinct from bank 0.
        image[bank * 0x4000] = u8(bank);
        image[bank * 0x4000 + 1] = u8(bank >> 8);
    }
    return image;
}

void GbMachineTest::SetUp() {
    resetProgramSession();
    resetHeadlessShell();
    setClockSecondsSource(nullptr);
    gbEmulatorType = 0;
    skipBios = 0;
    gbColorOption = 0;
    useOldGbTiming = 0;
    gbSerialDevice = nullptr;
    buildColorLookup(32, 19, 11, 3);
    frameCompleted = 1;
}

void GbMachineTest::TearDown() {
    closeGame();
    gbShutDown();
    machineKind = 0;
    gbSerialDevice = nullptr;
    setClockSecondsSource(nullptr);
}

bool GbMachineTest::loadImage(const std::vector<u8>& image) {
    u8* copy = new u8[image.size()];
    std::memcpy(copy, image.data(), image.size());
    if (!openGbGameImage(copy, int(image.size()))) return false;
    frameCompleted = 1;
    // The first runToCheckpoint after a load counts from here.
    checkpointTicks = gbTotalTicks;
    return true;
}

bool GbMachineTest::loadProgramFile(const char* name) {
    const std::vector<u8> image = readFile(testProgramPath(name));
    if (image.empty()) return false;
    return loadImage(image);
}

// A return of 0 from gbRunFrame means a checkpoint was reached. With the mark at 1000 and the
// total at 5000 this returns 4000 and moves the mark to 5000; on a timeout the mark stays, so a
// later call includes those ticks.
long long GbMachineTest::runToCheckpoint(int maxFrames) {
    for (int frame = 0; frame < maxFrames; frame++) {
        if (gbRunFrame(gbMachineOps.ticksPerCall) == 0) {
            const long long ticks = (long long)(gbTotalTicks - checkpointTicks);
            checkpointTicks = gbTotalTicks;
            return ticks;
        }
    }
    return -1;
}

void GbMachineTest::stepPastCheckpoint() {
    gbCpuPC++;
}
