// The boundary services the machines and the system layer call (services/shell_services.h),
// over the shell's own services and ports. The window and the headless runner share them.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "app/AppCore.h"
#include "app/app_clock.h"
#include "app/error_box.h"
#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "app/snapshots.h"
#include "services/shell_services.h"
#include "services/system.h"

void showErrorBox(int stringId, const char* defaultFormat, ...) {
    va_list args;
    va_start(args, defaultFormat);
    showErrorBoxV(stringId, defaultFormat, args);
    va_end(args);
}

void logGuestString(const char* text, u32 address) {
    appendGuestLogString(text, address);
}

bool pollInputThrottled() {
    return pollInputDevicesThrottled();
}

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

struct LargeBlock {
    u8* at;
    size_t bytes;
};

// Mapped by the system itself, not from the heap, so that parts of them may be mapped anew.
std::vector<LargeBlock> largeBlocks;

const LargeBlock* findLargeBlock(const u8* block) {
    for (const LargeBlock& b : largeBlocks)
        if (b.at == block) return &b;
    return nullptr;
}

} // namespace

u8* shellAllocateLargeBlock(u32 size) {
    const size_t bytes = (size_t(size) + kLargePage - 1) / kLargePage * kLargePage;
    // Room to align the start to a large page; what lies outside is given back.
    const size_t mapped = bytes + kLargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = (uintptr_t(raw) + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    const size_t head = start - uintptr_t(raw);
    if (head) munmap(raw, head);
    if (mapped - head > bytes)
        munmap(reinterpret_cast<void*>(start + bytes), mapped - head - bytes);
    u8* block = reinterpret_cast<u8*>(start);
    // Only a hint: without large pages the block works the same. A last part smaller than a
    // large page, such as a block's few spare bytes, stays on small pages.
    if (size >= kLargePage) madvise(block, size_t(size) / kLargePage * kLargePage, MADV_HUGEPAGE);
    largeBlocks.push_back({block, bytes});
    return block;
}

void shellFreeLargeBlock(u8* block) {
    const LargeBlock* b = findLargeBlock(block);
    if (!b) return;
    munmap(b->at, b->bytes);
    largeBlocks.erase(largeBlocks.begin() + (b - largeBlocks.data()));
}

bool shellRepeatBlockPeriod(u8* block, u32 from, u32 end, u32 period) {
    const LargeBlock* b = findLargeBlock(block);
    const u32 page = u32(sysconf(_SC_PAGESIZE));
    if (!b || end > b->bytes || from >= end || from < period || period == 0 || page == 0 ||
        from % page || end % page || period % page)
        return false;
    // Private mappings of one file holding copies of the period: reads share its pages, a
    // write takes a copy of its page for that place alone. The file holds several copies so
    // that a few mappings cover the range.
    const u32 copies = std::max<u32>(1, u32(kLargePage / 2 / period));
    const u32 unit = copies * period;
    const int fd = memfd_create("zub-repeated-block", MFD_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, off_t(unit)) == 0;
    for (u32 i = 0; ok && i < copies; i++)
        ok = pwrite(fd, block + from - period, period, off_t(i) * period) == ssize_t(period);
    bool mapped = false;
    for (u32 at = from; ok && at < end; at += unit) {
        const size_t length = std::min<size_t>(unit, end - at);
        ok = mmap(block + at, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) !=
             MAP_FAILED;
        mapped = true;
    }
    close(fd);
    // A failed fixed mapping may leave a hole: the range gets plain memory back for the copy.
    if (!ok && mapped)
        mmap(block + from, end - from, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return ok;
}

u32 shellReadJoypad(int controller, bool hasSensor) {
    return readFrontEndJoypad(controller, hasSensor);
}

void shellEndOfFrame() {
    finishFrontEndFrame();
}

u32 shellMilliseconds() {
    return appClock().milliseconds();
}

void postScreenMessage(int slot, const char* text, int durationMs) {
    postScreenMessage(std::string(text ? text : ""), slot, durationMs, nullptr);
}

void postColouredScreenMessage(int slot, const char* text, int durationMs,
                               const char* colourCodes) {
    postScreenMessage(std::string(text ? text : ""), slot, durationMs, colourCodes);
}

void resizeAfterBorderChange() {
    if (!appCore.quitting && romLoaded && machineKind == 1 && shellPorts.window)
        shellPorts.window->applyVideoMode(appCore.videoMode);
}

void endFrameSearch() {
    cancelFrameSearch();
}

void requestRepaint() {
    if (shellPorts.window) shellPorts.window->postRepaint();
}

void haltSoundBuffer() {
    SoundPort* sound = shellPorts.sound;
    if (sound && sound->hasBuffer() && sound->isPlaying()) sound->stop();
    soundStartPending = 1;
}

void restartSoundBuffer() {
    if (shellPorts.sound && shellPorts.sound->hasBuffer()) shellPorts.sound->playLooping();
    soundStartPending = 0;
}
