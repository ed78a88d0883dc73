/*
 * Runs whole pictures through the filters and blenders to check flat input, mirrored input,
 * accesses at the edges of the screen memory, and fixed hashes of a test card. The tests call
 * useScreenFormat before they make a colour or a card, since pixel values depend on the current
 * format. They refill the delta buffer before the runs they compare, because some filters skip or
 * mix pixels according to the previous frame.
 */
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "filter_fixture.h"
#include "filters/frame_blend.h"

namespace {

using FilterProperties = FilterTest;

constexpr int kFormats[] = {565, 555, 32};

// These six filters vary the shade inside an enlarged pixel, so a flat input gives them a
// repeating block instead of one colour. A new filter of that sort has to be listed here or the
// flat test fails.
bool drawsFlatAsFlat(int kind) {
    return kind != FILTER_TV_MODE && kind != FILTER_PIXELATE_2X && kind != FILTER_PIXELATE_3X &&
           kind != FILTER_PIXELATE_4X && kind != FILTER_SCANLINES && kind != FILTER_BILINEAR_PLUS;
}

// A flat picture, its surroundings included, comes out as the pixel enlarged; the filters
// that shade by design repeat one block everywhere.
TEST_F(FilterProperties, FlatStaysFlatAtEveryScaleAndDepth) {
    for (int format : kFormats)
        for (int kind = 1; kind < kImageFilterKinds; kind++)
            for (int vector = 0; vector < 2; vector++) {
                SCOPED_TRACE(std::string(imageFilterInfo(kind).key) + " " + std::to_string(format) +
                             (vector ? " vector" : ""));
                useScreenFormat(format);
                mmxPathsEnabled = u8(vector);
                // The argument packs red 20, green 10 and blue 5, three different values so that
                // swapped channels show; screenPixel converts it for the format chosen above.
                const u32 colour = screenPixel(20 | 10 << 5 | 5 << 10);
                ScreenPicture p = flatPicture(format, 16, 8, colour);
                fillFilterDeltaBuffer(delta.data());
                FilterOutput out = run(kind, p);
                if (kind == FILTER_MOTION_BLUR)
                    out = run(kind, p); // the first frame mixes with the fill
                const int s = imageFilterScale(kind);
                int wrong = 0;
                for (int y = 0; y < out.height; y++)
                    for (int x = 0; x < out.width; x++) {
                        // A shading filter is held to its own first block: at scale 2, output
                        // pixel (5, 3) must equal (1, 1).
                        const u32 want = drawsFlatAsFlat(kind) ? colour : out.pixel(x % s, y % s);
                        wrong += out.pixel(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

ScreenPicture mirrored(ScreenPicture& p, bool leftRight) {
    ScreenPicture m = makeScreenPicture(p.format, p.width, p.height);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            m.setPixel(x, y,
                       leftRight ? p.pixel(p.width - 1 - x, y) : p.pixel(x, p.height - 1 - y));
    return m;
}

TEST_F(FilterProperties, SymmetricRulesMirrorTheirOutput) {
    const struct {
        int kind;
        // Scanlines blacks out the lower row of each pair, so it is mirrored only left to right.
        bool leftRight, topBottom;
    } cases[] = {
        {FILTER_SIMPLE_2X, true, true}, {FILTER_SIMPLE_3X, true, true},
        {FILTER_SIMPLE_4X, true, true}, {FILTER_SCANLINES, true, false},
        {FILTER_SCALE2X, true, true},   {FILTER_MOTION_BLUR, true, true},
        {FILTER_HQ2X, true, true},      {FILTER_HQ2XS, true, true},
        {FILTER_LQ2X, true, true},      {FILTER_HQ3X, true, true},
        {FILTER_HQ3XS, true, true},
    };
    for (int format : {565, 32})
        for (const auto& c : cases)
            for (bool leftRight : {true, false}) {
                if (!(leftRight ? c.leftRight : c.topBottom)) continue;
                SCOPED_TRACE(std::string(imageFilterInfo(c.kind).key) + " " +
                             std::to_string(format) + (leftRight ? " left-right" : " top-bottom"));
                useScreenFormat(format);
                ScreenPicture card = makeScreenPicture(format, 64, 40);
                drawTestCard(card);
                ScreenPicture flipped = mirrored(card, leftRight);
                fillFilterDeltaBuffer(delta.data());
                const FilterOutput a = run(c.kind, card);
                // Without this second fill the flipped card would be compared or mixed with the
                // first card's frame instead of the same 0xFF start.
                fillFilterDeltaBuffer(delta.data());
                const FilterOutput b = run(c.kind, flipped);
                int wrong = 0;
                for (int y = 0; y < a.height; y++)
                    for (int x = 0; x < a.width; x++) {
                        const u32 want =
                            leftRight ? a.pixel(a.width - 1 - x, y) : a.pixel(x, a.height - 1 - y);
                        wrong += b.pixel(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

// The screen area the owner guarantees, with inaccessible pages right before or right
// after it: a read outside it faults.
class GuardedScreen {
public:
    // The layout is one guard page, the rounded screen area, one guard page. For 10000 bytes and
    // 4096-byte pages, rounded is 12288 and total 20480. Unless the size fills whole pages, only
    // one side touches its guard: with guardAfter the start moves up by 2288 and the last byte
    // meets the rear guard, otherwise the first byte meets the front one.
    GuardedScreen(u32 bytes, bool guardAfter) : size(bytes) {
        page = size_t(sysconf(_SC_PAGESIZE));
        rounded = (size + page - 1) / page * page;
        total = rounded + 2 * page;
        void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = m == MAP_FAILED ? nullptr : static_cast<u8*>(m);
        // On failure start stays null, which the caller has to check before copying into it.
        if (!base) return;
        mprotect(base, page, PROT_NONE);
        mprotect(base + page + rounded, page, PROT_NONE);
        start = base + page + (guardAfter ? rounded - size : 0);
    }
    ~GuardedScreen() {
        if (base) munmap(base, total);
    }
    u8* start = nullptr;

private:
    size_t size, page = 0, rounded = 0, total = 0;
    u8* base = nullptr;
};

// The pixels are not checked: the test passes when nothing faults, and a stray access ends the
// whole process.
TEST_F(FilterProperties, FiltersAndBlendersStayInsideTheGuaranteedScreenArea) {
    const struct { int width, height; } sizes[] = {{240, 160}, {160, 144}, {256, 224}};
    for (int format : kFormats)
        for (const auto& size : sizes)
            for (bool after : {true, false}) {
                useScreenFormat(format);
                ScreenPicture card = makeScreenPicture(format, size.width, size.height);
                drawTestCard(card);
                GuardedScreen guarded(u32(card.block.size()), after);
                ASSERT_NE(guarded.start, nullptr);
                std::memcpy(guarded.start, card.block.data(), card.block.size());
                u8* first = guarded.start + (card.firstRow() - card.block.data());
                for (int kind = 1; kind < kImageFilterKinds; kind++)
                    for (int vector = 0; vector < 2; vector++) {
                        SCOPED_TRACE(std::string(imageFilterInfo(kind).key) + " " +
                                     std::to_string(format));
                        mmxPathsEnabled = u8(vector);
                        const int s = imageFilterScale(kind);
                        FilterOutput out =
                            makeFilterOutput(format, size.width * s, size.height * s);
                        // The function is called directly because run works on a picture's own
                        // memory, not on the guarded copy; 565 and 555 share the 16-bit version.
                        imageFilterFunction(kind, format == 32 ? 32 : 16)(
                            first, card.pitch, delta.data(), out.pixels.data(), out.pitch,
                            size.width, size.height);
                    }
                for (int kind = 1; kind < kFrameBlendKinds; kind++)
                    for (int vector = 0; vector < 2; vector++) {
                        mmxPathsEnabled = u8(vector);
                        // Blenders rewrite the screen in place, so they come after the filters,
                        // which still read the untouched card.
                        frameBlendFunction(kind, format == 32 ? 32 : 16)(first, card.pitch,
                                                                         size.width, size.height);
                    }
            }
}

// The test card through every filter: any change to a filter's pixels shows here. The
// contact sheet of `zub-filter --contact-sheet` shows the same pictures.
TEST_F(FilterProperties, TestCardHashesAreStable) {
    const struct {
        int format;
        bool vector;
        u64 hashes[kImageFilterKinds];
    } golden[] = {
#include "filter_golden_hashes.inc"
    };
    for (const auto& g : golden) {
        useScreenFormat(g.format);
        mmxPathsEnabled = g.vector;
        ScreenPicture card = makeScreenPicture(g.format, 240, 160);
        drawTestCard(card);
        std::string table;
        for (int kind = 0; kind < kImageFilterKinds; kind++) {
            // A fresh fill per kind keeps each hash independent of the filters run before it.
            fillFilterDeltaBuffer(delta.data());
            const u64 h = fnv1a(run(kind, card).pixels);
            char line[64];
            std::snprintf(line, sizeof line, "0x%016llXull, ", (unsigned long long)h);
            table += line;
            EXPECT_EQ(h, g.hashes[kind])
                << imageFilterInfo(kind).key << " " << g.format << (g.vector ? " vector" : "");
        }
        // HasFailure covers the whole test so far, so after the first mismatch the following rows
        // print too. The hashes come out in the form of an initialiser list for that format.
        if (HasFailure()) std::printf("%d %d: %s\n", g.format, g.vector, table.c_str());
    }
}

} // namespace
