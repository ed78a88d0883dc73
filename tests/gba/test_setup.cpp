/*
 * Checks how the machine is brought up, reset and shut down, and what the cartridge space holds
 * around a loaded image. The work runs through global buffers and switches: gbaLoadRom fills
 * romBuffer, gbaInit adds the debug-print stub, loadBiosForInit fills biosBuffer, and gbaReset
 * sets registers and save switches. The tests call them in that order. Many tests change these
 * globals or free the buffers, so they end by restoring values or repeating the bring-up for the
 * fixture.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/builtin_bios.h"
#include "gba/cpu/cpu_state.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "state_bytes.h"

using GbaSetup = GbaMachineTest;

TEST_F(GbaSetup, ResetWithoutBiosStartsAtTheCartridge) {
    // 0x5F is system mode (0x1F) with fast interrupts masked (0x40) and normal interrupts enabled.
    EXPECT_EQ(armRegisterFile[kRegCpsr], 0x5Fu);
    // The program counter register runs one ARM instruction, 4 bytes, ahead of armPipelinePc.
    EXPECT_EQ(armRegisterFile[15], 0x08000004u);
    EXPECT_EQ(armPipelinePc, 0x08000000u);
    EXPECT_EQ(VCOUNT, 126);
    // The line counter is held twice, as a variable and in I/O memory; a reset must set both
    // alike.
    EXPECT_EQ(readLe16(ioBuffer + 6), 126);
    EXPECT_EQ(lcdEventTicks, 208);
    EXPECT_EQ(DISPCNT, 0x80);
    EXPECT_EQ(P1, 0x3FF);
    EXPECT_EQ(readLe16(ioBuffer + 0x88), 0x200);
    // Without a BIOS start nothing else sets up the stacks, so the reset itself writes the stack
    // pointers.
    EXPECT_EQ(armRegisterFile[13], 0x03007F00u);
    EXPECT_EQ(armRegisterFile[28], 0x03007FE0u);
    EXPECT_EQ(armRegisterFile[18], 0x03007FA0u);
    EXPECT_EQ(protectedBiosOpcode, 0xE129F000u);
    EXPECT_EQ(std::memcmp(biosBuffer, builtinBiosImage, kBuiltinBiosSize), 0);
    EXPECT_EQ(biosFileInUse, 0);
    EXPECT_EQ(pageMap[0x0B].mask, 0u);
    // The page index is the top byte of the address, so 0x0C000000 shows the cartridge from its
    // start again.
    EXPECT_EQ(pageMap[0x0C].base, romBuffer);
}

TEST_F(GbaSetup, BootThroughABiosFileStartsAtZeroInSupervisorMode) {
    biosFileInUse = 1; // as if loadBiosForInit had loaded a file
    gbaReset();
    // 0xD3 is supervisor mode (0x13) with both kinds of interrupt masked (0xC0).
    EXPECT_EQ(armRegisterFile[kRegCpsr], 0xD3u);
    EXPECT_EQ(armPipelinePc, 0u);
    EXPECT_EQ(VCOUNT, 0);
    EXPECT_EQ(lcdEventTicks, 1008);
    EXPECT_EQ(armRegisterFile[13], 0u);
    // skipBios wins over a BIOS file in use: the next reset starts as if there were none.
    skipBios = 1;
    gbaReset();
    EXPECT_EQ(armRegisterFile[kRegCpsr], 0x5Fu);
    biosFileInUse = 0;
}

TEST_F(GbaSetup, UnusedCartridgeSpaceReadsItsHalfwordAddress) {
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    // Simulate the fill after an image of 1,000,001 bytes the way the loader does.
    gbaShutDown();
    char path[] = "/tmp/zub-fill-XXXXXX.gba";
    // The 4 is the length of ".gba", which mkstemps keeps after the random part.
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    std::vector<u8> image(1000001, 0x11);
    ASSERT_EQ(write(fd, image.data(), image.size()), ssize_t(image.size()));
    close(fd);
    ASSERT_EQ(gbaLoadRom(path), 1000001);
    unlink(path);
    EXPECT_EQ(romBuffer[1000000], 0x11);
    // The image has an odd size, so the first whole halfword of fill is at 1000002. Half of that
    // is 500001 = 0x7A121, and the low 16 bits are 0xA121.
    EXPECT_EQ(readLe16(romBuffer + 1000002), 0xA121);
    EXPECT_EQ(readLe16(romBuffer + 0x1FFFFFE), 0xFFFF);
    // Counting the mismatches gives one result for over 16 million halfwords instead of one
    // message for each.
    u32 wrong = 0;
    for (u32 offset = 1000002; offset < 0x2000000; offset += 2)
        wrong += readLe16(romBuffer + offset) != u16(offset / 2);
    EXPECT_EQ(wrong, 0u);
    // Runs after the pattern check, because it writes the stub into the fill and would make two
    // halfwords differ.
    gbaInit();
    // Debug-print stub for images below 0x1FE2000 bytes.
    EXPECT_EQ(readLe16(romBuffer + 0x1FE209C), 0xDFFA);
    // 0xDFFA is the Thumb software interrupt 0xFA, and 0x4770 returns to the caller.
    EXPECT_EQ(readLe16(romBuffer + 0x1FE209E), 0x4770);
    gbaReset();
}

TEST_F(GbaSetup, AWriteToUnusedCartridgeSpaceChangesThatPlaceAlone) {
    // The space past the image repeats every 128 KB; a patch (a cheat, the debugger) at one
    // place must not show at the others.
    gbaShutDown();
    char path[] = "/tmp/zub-fill-XXXXXX.gba";
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    std::vector<u8> image(0x1000, 0x22);
    ASSERT_EQ(write(fd, image.data(), image.size()), ssize_t(image.size()));
    close(fd);
    ASSERT_EQ(gbaLoadRom(path), 0x1000);
    unlink(path);
    // Lies past the image, where the fill is 0xA2B3. If the repeats shared storage, 0xBEEF would
    // also show 0x20000 bytes away, as at 0x1214566.
    const u32 patched = 0x1234566;
    writeLe16(romBuffer + patched, 0xBEEF);
    EXPECT_EQ(readLe16(romBuffer + patched), 0xBEEF);
    u32 wrong = 0;
    for (u32 offset = 0x1000; offset < kRomSize; offset += 2)
        if (offset != patched) wrong += readLe16(romBuffer + offset) != u16(offset / 2);
    EXPECT_EQ(wrong, 0u);
    // The next image gets the pattern back everywhere.
    char second[] = "/tmp/zub-fill-XXXXXX.gba";
    const int fd2 = mkstemps(second, 4);
    ASSERT_GE(fd2, 0);
    // The second image is shorter, so offset 0x800, image data a moment ago, must now hold fill:
    // 0x800 / 2 = 0x400.
    ASSERT_EQ(write(fd2, image.data(), 0x800), ssize_t(0x800));
    close(fd2);
    ASSERT_EQ(gbaLoadRom(second), 0x800);
    unlink(second);
    EXPECT_EQ(readLe16(romBuffer + patched), u16(patched / 2));
    EXPECT_EQ(readLe16(romBuffer + 0x800), 0x400);
    gbaInit();
    gbaReset();
}

TEST_F(GbaSetup, WithoutANameTheSizeStaysTheWholeCartridge) {
    // Nothing is loaded, so the work-RAM limit of a multiboot image does not apply.
    for (u8 multiboot : {0, 1}) {
        // The old blocks are released before each load, so neither round sees what the other left.
        gbaShutDown();
        multibootImage = multiboot;
        EXPECT_EQ(gbaLoadRom(nullptr), int(kRomSize)) << int(multiboot);
        EXPECT_EQ(romSize, s32(kRomSize));
    }
    multibootImage = 0;
    gbaInit();
    gbaReset();
}

TEST_F(GbaSetup, MirroringRepeatsSmallImagesOnly) {
    struct Case {
        int size;
        bool mirroring;
        bool repeatedAt4M;
    };
    // 4 MB repeats at 4, 8 and 12 MB, but only with mirroring on. 12 MB does not repeat even then.
    const Case cases[] = {{4 << 20, true, true}, {4 << 20, false, false}, {12 << 20, true, false}};
    for (const Case& c : cases) {
        std::memset(romBuffer, 0, 16 << 20);
        romBuffer[0] = 0x42;
        romSize = c.size;
        gbaMirrorRom(c.mirroring);
        EXPECT_EQ(romBuffer[4 << 20] == 0x42, c.repeatedAt4M) << c.size;
        if (c.repeatedAt4M) {
            EXPECT_EQ(romBuffer[8 << 20], 0x42);
            EXPECT_EQ(romBuffer[12 << 20], 0x42);
        }
    }
    romSize = 1 << 20;
    gbaInit();
}

TEST_F(GbaSetup, LargeImagesGetNoDebugPrintStub) {
    // The first size that counts as large: the stub is for images below this value.
    romSize = 0x1FE2000;
    agbPrintEnabled = 1;
    // Clears the place first, so that a stub from an earlier gbaInit cannot be taken for a new
    // one.
    std::memset(romBuffer + 0x1FE209C, 0, 4);
    gbaInit();
    EXPECT_EQ(readLe16(romBuffer + 0x1FE209C), 0);
    EXPECT_EQ(agbPrintEnabled, 0);
}

TEST_F(GbaSetup, SaveTypeOptionsSetTheSwitches) {
    struct Case {
        int option;
        u8 sram, flash, eeprom, tilt;
        int type;
    };
    // Option 0 leaves all three save types open with the type unknown. Options 1 to 3 pick one, 4
    // is EEPROM with the tilt sensor, and 5 turns everything off.
    const Case cases[] = {
        {0, 1, 1, 1, 0, SAVE_UNKNOWN}, {1, 0, 0, 1, 0, SAVE_EEPROM}, {2, 1, 0, 0, 0, SAVE_SRAM},
        {3, 0, 1, 0, 0, SAVE_FLASH},   {4, 0, 0, 1, 1, SAVE_EEPROM}, {5, 0, 0, 0, 0, SAVE_NONE},
    };
    for (const Case& c : cases) {
        saveTypeOption = c.option;
        // The option takes effect at a reset, so each case needs one.
        gbaReset();
        EXPECT_EQ(sramEnabled, c.sram) << c.option;
        EXPECT_EQ(flashEnabled, c.flash) << c.option;
        EXPECT_EQ(eepromEnabled, c.eeprom) << c.option;
        EXPECT_EQ(tiltSensorEnabled, c.tilt) << c.option;
        EXPECT_EQ(detectedSaveType, c.type) << c.option;
    }
    saveTypeOption = 0;
    gbaReset();
}

TEST_F(GbaSetup, ShutDownFreesEveryBlock) {
    gbaShutDown();
    // The pointers must be null and not just freed, since the second shut-down below goes by them.
    for (u8* p : {biosBuffer, romBuffer, wramBuffer, iramBuffer, ioBuffer, pramBuffer, vramBuffer,
                  oamBuffer})
        EXPECT_EQ(p, nullptr);
    // A second shut-down, of a machine that holds nothing, is harmless.
    gbaShutDown();
    // The blocks are gone, so the bring-up is repeated in full: image, init, BIOS, reset.
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    gbaInit();
    loadBiosForInit(nullptr, false);
    gbaReset();
}

TEST_F(GbaSetup, AnEmptyImageFailsWithAMessageAndHoldsNothing) {
    const std::string path =
        ::testing::TempDir() + "zub_empty_" + std::to_string(getpid()) + ".gba";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(gbaLoadRom(path.c_str()), 0);
    std::remove(path.c_str());
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_EQ(headlessShell.errors[0], "Error reading image " + path);
    // The failed load also gives up the blocks the fixture had set up before it.
    EXPECT_EQ(romBuffer, nullptr);
    EXPECT_EQ(wramBuffer, nullptr);
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    gbaInit();
    loadBiosForInit(nullptr, false);
    gbaReset();
}

TEST_F(GbaSetup, AnImageLargerThanTheCartridgeSaysWhatIsCut) {
    const std::string path = tempPath("zub_huge.gba");
    // 33554432 + 4096 = 33558528 bytes, the sizes named in the message.
    std::vector<u8> image(kRomSize + 4096, 0x5A);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    resetHeadlessShell();
    // Cutting the image is reported but is not a failure: the load still gives a positive size.
    EXPECT_GT(gbaLoadRom(path.c_str()), 0);
    EXPECT_EQ(romBuffer[kRomSize - 1], 0x5A);
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>{path + " holds 33558528 bytes, more than the 33554432 "
                                              "the machine can hold: the last 4096 bytes are "
                                              "not loaded"});
    std::remove(path.c_str());
}

TEST_F(GbaSetup, ARejectedBiosLeavesOnlyTheReplacement) {
    // The filler makes bytes that the replacement does not overwrite visible.
    std::memset(biosBuffer, 0xEE, kBiosSize);
    EXPECT_FALSE(loadBiosForInit("/nonexistent/bios.bin", true));
    EXPECT_EQ(biosFileInUse, 0);
    EXPECT_EQ(std::memcmp(biosBuffer, builtinBiosImage, kBuiltinBiosSize), 0);
    // The built-in image is shorter than the BIOS area, and the rest must be zero, not filler.
    for (u32 i = kBuiltinBiosSize; i < kBiosSize; i++)
        ASSERT_EQ(biosBuffer[i], 0) << i;
}

TEST_F(GbaSetup, MachineTableHasEverySlot) {
    const MachineOps& m = gbaMachineOps;
    // The casts bring pointers of different function types into one list. A slot added to
    // MachineOps must be added here by hand to be checked.
    const void* slots[] = {
        (void*)m.runFrame,
        (void*)m.reset,
        (void*)m.shutDown,
        (void*)m.loadBatteryFile,
        (void*)m.saveBatteryFile,
        (void*)m.loadBatteryFromStream,
        (void*)m.saveBatteryToStream,
        (void*)m.loadStateFile,
        (void*)m.saveStateFile,
        (void*)m.loadStateFromStream,
        (void*)m.saveStateToStream,
        (void*)m.loadStateFromMemory,
        (void*)m.saveStateToMemory,
        (void*)m.savePngScreenshot,
        (void*)m.saveBmpScreenshot,
        (void*)m.syncCpsr,
    };
    for (const void* s : slots)
        EXPECT_NE(s, nullptr);
    EXPECT_EQ(m.hasDebugger, 1);
    EXPECT_EQ(m.ticksPerCall, 250000);
}
