// zub-headless: runs a cartridge image without a window, for tests and benchmarks.

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/drivers/WaveRecorderFile.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "headless_options.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool openRom(const HeadlessOptions& options) {
    const int kind = detectImageKind(options.rom.c_str());
    if (kind != 0) {
        if (kind < 0 && headlessShell.errors.empty())
            std::fprintf(stderr, "Unknown image type %s\n", options.rom.c_str());
        return false;
    }
    if (gbaLoadRom(options.rom.c_str()) == 0) return false;
    gbaInit();
    loadBiosForInit(options.bios.empty() ? nullptr : options.bios.c_str(), !options.bios.empty());
    if (!options.bios.empty() && !biosFileInUse) return false;
    gbaReset();
    activeMachine = gbaMachineOps;
    romLoaded = 1;
    machineKind = 0;
    return true;
}

void printRegisters() {
    packCpsr();
    for (int i = 0; i < 16; i++)
        std::printf("r%d=%08X\n", i, armRegisterFile[i]);
    std::printf("cpsr=%08X\n", armRegisterFile[kRegCpsr]);
}

void printPeek(const PeekRange& peek) {
    std::printf("%08X:", peek.address);
    for (u32 i = 0; i < peek.length; i++)
        std::printf(" %02X", pageMapReadByte(peek.address + i));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    std::string error;
    if (!parseHeadlessOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "zub-headless: %s\n%s", error.c_str(), headlessUsage());
        return 2;
    }
    resetHeadlessShell();
    headlessShell.printErrors = true;
    buildColorLookup(32, 19, 11, 3);

    int frame = 0;
    headlessShell.joypad = [&](int controller) {
        return controller == 0 ? heldControllerWord(options, frame) : 0u;
    };
    // The runner stands in for a front end whose sound device opened.
    soundOutputReady = 1;
    setSoundQuality(options.soundQuality);
    if (!openRom(options)) return 1;

    WaveRecorderFile wav;
    if (!options.wav.empty()) {
        if (!wav.openWaveFile(options.wav.c_str())) {
            std::fprintf(stderr, "zub-headless: cannot create %s\n", options.wav.c_str());
            return 1;
        }
        wav.writeWaveFormat(pcmStereo16Format(u32(44100 / soundQuality)));
        // Every buffer handed to the driver is the start of soundOutputBuffer.
        headlessShell.soundSink = [&](const s16*, int byteCount) { wav.appendWaveData(byteCount); };
    }

    if (!options.battery.empty()) {
        std::FILE* existing = std::fopen(options.battery.c_str(), "rb");
        if (existing) {
            std::fclose(existing);
            if (!activeMachine.loadBatteryFile(options.battery.c_str())) {
                std::fprintf(stderr, "zub-headless: cannot load %s\n", options.battery.c_str());
                return 1;
            }
        }
    }
    if (!options.loadState.empty() && !activeMachine.loadStateFile(options.loadState.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot load %s\n", options.loadState.c_str());
        return 1;
    }

    u64 ticks = 0;
    bool stopped = false;
    for (frame = 0; frame < options.frames; frame++) {
        const u64 before = gbaTotalTicks;
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) {
            // A breakpoint trap stopped the processor.
            ticks += gbaTotalTicks - before;
            stopped = true;
            break;
        }
        ticks += gbaTotalTicks - before;
    }
    if (!options.quiet && stopped) std::printf("breakpoint at %08X\n", armPipelinePc);
    if (!options.screenshot.empty()) {
        const bool ok = endsWith(options.screenshot, ".bmp")
                            ? activeMachine.saveBmpScreenshot(options.screenshot.c_str())
                            : activeMachine.savePngScreenshot(options.screenshot.c_str());
        if (!ok)
            std::fprintf(stderr, "zub-headless: cannot write %s\n", options.screenshot.c_str());
    }
    int status = 0;
    if (!options.saveState.empty() && !activeMachine.saveStateFile(options.saveState.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot write %s\n", options.saveState.c_str());
        status = 1;
    }
    if (!options.battery.empty() && !activeMachine.saveBatteryFile(options.battery.c_str())) {
        std::fprintf(stderr, "zub-headless: cannot write %s\n", options.battery.c_str());
        status = 1;
    }
    if (options.printRegisters) printRegisters();
    for (const PeekRange& peek : options.peeks)
        printPeek(peek);
    std::printf("frames=%d ticks=%llu\n", frame, (unsigned long long)ticks);
    activeMachine.shutDown();
    headlessShell.soundSink = nullptr;
    if (!wav.closeWaveFileIfOpen()) {
        std::fprintf(stderr, "zub-headless: error writing %s\n", options.wav.c_str());
        return 1;
    }
    return status;
}
