/*
 * Doubles a picture in both directions by turning each source pixel into a 2 x 2 block. An entry
 * point pairs a block rule with a driver: the plain one redraws every pixel, while the vector one,
 * used for 16-bit pictures when mmxPathsEnabled is set, skips groups that match the last frame.
 * Both drivers load a Window, pass it to the rule and store the Block it returns. The averages
 * work on whole packed pixels through shared masks, which must suit the pixel format before a
 * filter runs. In the vector path delta and the destination carry state from frame to frame.
 */
#include "filters/filter_2xsai.h"

#include "filters/filter_framework.h"
#include "filters/filter_pixels.h"

// Halves both pixels, then adds back the one that is lost when both low bits are set. In one
// channel 5 and 3 give 2 + 1 + 1 = 4, while 5 and 2 give 2 + 1 + 0 = 3. The mask removes bits that
// the shift pushes into the channel below.
u32 averagePixelPair(u32 a, u32 b) {
    const u32 h = saiHalfMask >> 1;
    return ((a >> 1) & h) + ((b >> 1) & h) + (a & b & saiHalfLowBits);
}

// Quarters and the low two bits are summed apart, because dropping the remainders one by one would
// lose up to 3. Channel values 3, 3, 3 and 2 have quarters of 0, but their low bits sum to 11,
// which gives 2. The final mask drops what the shift moved into the lower channel.
u32 averageFourPixels(u32 a, u32 b, u32 c, u32 d) {
    const u32 q = saiQuarterMask >> 2;
    const u32 l = saiQuarterLowBits;
    return ((a >> 2) & q) + ((b >> 2) & q) + ((c >> 2) & q) + ((d >> 2) & q) +
           ((((a & l) + (b & l) + (c & l) + (d & l)) >> 2) & l);
}

// Computes (3a + b) / 4 per channel, so the order of the arguments matters. For 7 and 2 the low
// bits give (9 + 2) >> 2 = 2 and the quarters 1 * 3 + 0 = 3, together 5.
u32 mixThreeToOne(u32 a, u32 b) {
    const u32 q = saiQuarterMask >> 2;
    const u32 l = saiQuarterLowBits;
    return ((((a & l) * 3 + (b & l)) >> 2) & l) + ((a >> 2) & q) * 3 + ((b >> 2) & q);
}

namespace {

// The 4 x 4 neighbourhood of A (column x, row y):
//   I E F J   row y - 1
//   G A B K   row y
//   H C D L   row y + 1
//   M N O P   row y + 2
struct Window {
    // loadWindow fills these by position, so their order must stay that of its list: row by row,
    // left to right.
    u32 I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

// The output pixels, top row first. The order matters here too, since blockSuperEagleVector
// returns its blocks as plain lists.
struct Block {
    u32 tl, tr, bl, br;
};

// Pixels are widened to u32 so that one set of rules serves both depths. Comparisons therefore
// cover the whole stored value, including any bits outside the colour channels.
template <typename P> Window loadWindow(const u8* a, long pitch) {
    auto at = [&](int x, int y) { return u32(pixelAt<P>(a, pitch, x, y)); };
    return {at(-1, -1), at(0, -1), at(1, -1), at(2, -1), at(-1, 0), at(0, 0), at(1, 0), at(2, 0),
            at(-1, 1),  at(0, 1),  at(1, 1),  at(2, 1),  at(-1, 2), at(0, 2), at(1, 2), at(2, 2)};
}

// +1 when p and q both equal x, -1 when both equal y, else 0.
int pairVote(u32 p, u32 q, u32 x, u32 y) {
    // If x and y are the same colour the first test wins, so a matching pair counts as +1.
    if (p == x && q == x) return 1;
    if (p == y && q == y) return -1;
    return 0;
}

// The diagonal vote of Super 2xSaI and Super Eagle: positive when the neighbours side with A.
int superVote(const Window& w) {
    // Each pair touches one corner of the square A B C D from outside. The sum runs from -4 to 4:
    // three pairs of A's colour and one of B's give 2, and mixed pairs count nothing.
    return pairVote(w.H, w.N, w.A, w.B) + pairVote(w.G, w.E, w.A, w.B) +
           pairVote(w.O, w.L, w.A, w.B) + pairVote(w.F, w.K, w.A, w.B);
}

Block block2xSai(const Window& w) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G, H = w.H;
    const u32 I = w.I, J = w.J, K = w.K, L = w.L, M = w.M, N = w.N, O = w.O;
    Block b{A, 0, 0, 0};
    // A and D form an unbroken diagonal, so the inner corner br continues it in A's colour. The
    // pixels to the right and below are averaged unless the surroundings show that A's shape
    // reaches that way too.
    if (A == D && B != C) {
        const bool keepRight = (A == E && B == L) || (A == C && A == F && B != E && B == J);
        const bool keepDown = (A == G && C == O) || (A == B && A == H && G != C && C == M);
        b.tr = keepRight ? A : averagePixelPair(A, B);
        b.bl = keepDown ? A : averagePixelPair(A, C);
        b.br = A;
    } else if (B == C && A != D) {
        // The other diagonal, B to C, wins: br takes its colour, and tr or bl stays unblended
        // where the neighbours extend the line.
        const bool takeB = (B == F && A == H) || (B == E && B == D && A != F && A == I);
        const bool takeC = (C == H && A == F) || (C == G && C == D && A != H && A == I);
        b.tr = takeB ? B : averagePixelPair(A, B);
        b.bl = takeC ? C : averagePixelPair(A, C);
        b.br = B;
    } else if (A == D && B == C) {
        if (A == B) {
            b.tr = b.bl = b.br = A;
        } else {
            b.tr = averagePixelPair(A, B);
            b.bl = averagePixelPair(A, C);
            // Both diagonals match, so the neighbours decide. x and y are swapped compared with
            // superVote: r is positive when they side with B, and then A is chosen. The colour
            // that is scarcer around the square is thus kept connected; an even vote blends all
            // four.
            const int r = pairVote(G, E, B, A) + pairVote(K, F, B, A) + pairVote(H, N, B, A) +
                          pairVote(L, O, B, A);
            b.br = r > 0 ? A : r < 0 ? B : averageFourPixels(A, B, C, D);
        }
    } else {
        // Neither diagonal matches, so br has no line to follow and mixes the whole square. tr and
        // bl can still copy a pixel where a shallow edge passes through.
        b.br = averageFourPixels(A, B, C, D);
        if (A == C && A == F && B != E && B == J)
            b.tr = A;
        else if (B == E && B == D && A != F && A == I)
            b.tr = B;
        else
            b.tr = averagePixelPair(A, B);
        if (A == B && A == H && G != C && C == M)
            b.bl = A;
        else if (C == G && C == D && A != H && A == I)
            b.bl = C;
        else
            b.bl = averagePixelPair(A, C);
    }
    return b;
}

// The right column carries the diagonal decision; the left column starts as plain A over C and is
// blended only in the cases tested at the end.
Block blockSuper2xSai(const Window& w) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G, H = w.H;
    const u32 I = w.I, J = w.J, M = w.M, N = w.N, O = w.O, P = w.P;
    Block b{};
    if (C == B && A != D) {
        b.tr = b.br = C;
    } else if (A == D && C != B) {
        b.tr = b.br = A;
    } else if (A == D && C == B) {
        // r is positive when the surroundings side with A, so B, the rarer colour, is drawn as the
        // line.
        const int r = superVote(w);
        b.tr = b.br = r > 0 ? B : r < 0 ? A : averagePixelPair(A, B);
    } else {
        // Without a diagonal, an edge seen in three aligned pixels leans the mix towards that side
        // at three to one instead of an even average.
        if (B == D && D == N && C != O && D != M)
            b.br = mixThreeToOne(D, C);
        else if (A == C && C == O && N != D && C != P)
            b.br = mixThreeToOne(C, D);
        else
            b.br = averagePixelPair(C, D);
        if (B == D && B == E && A != F && B != I)
            b.tr = mixThreeToOne(B, A);
        else if (A == C && A == F && E != B && A != J)
            b.tr = mixThreeToOne(A, B);
        else
            b.tr = averagePixelPair(A, B);
    }
    // Softens bl when A's colour runs past C on a slope; blendUp is the same test mirrored top to
    // bottom, with A and C exchanged.
    const bool blendDown =
        (A == D && C != B && G == A && A != O) || (A == H && B == A && G != C && A != M);
    b.bl = blendDown ? averagePixelPair(A, C) : C;
    const bool blendUp =
        (C == B && A != D && H == C && C != F) || (G == C && D == C && H != A && C != I);
    b.tl = blendUp ? averagePixelPair(A, C) : A;
    return b;
}

Block blockSuperEagle(const Window& w) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G, H = w.H;
    const u32 K = w.K, L = w.L, N = w.N, O = w.O;
    Block b{};
    if (C == B && A != D) {
        b.tr = b.bl = C;
        // The nested average weighs C three to one: with C = 8 and A = 0 it gives 4, then 6. In
        // the other arm B can stand for C, as they are equal in this branch.
        b.tl = (H == C || B == F) ? averagePixelPair(C, averagePixelPair(C, A))
                                  : averagePixelPair(A, B);
        b.br = (B == K || C == N) ? averagePixelPair(C, averagePixelPair(C, D))
                                  : averagePixelPair(C, D);
    } else if (A == D && C != B) {
        b.tl = b.br = A;
        b.tr = (E == A || D == L) ? averagePixelPair(A, averagePixelPair(A, B))
                                  : averagePixelPair(A, B);
        b.bl = (D == O || G == A) ? averagePixelPair(A, averagePixelPair(A, C))
                                  : averagePixelPair(C, D);
    } else if (A == D && C == B) {
        // The diagonal with less support around it is drawn solid and the other two corners are
        // averaged. An even vote keeps both diagonals solid, leaving the checkerboard unblended.
        const int r = superVote(w);
        if (r > 0) {
            b.tr = b.bl = C;
            b.tl = b.br = averagePixelPair(A, B);
        } else if (r < 0) {
            b.tl = b.br = A;
            b.tr = b.bl = averagePixelPair(A, B);
        } else {
            b.tl = b.br = A;
            b.tr = b.bl = C;
        }
    } else {
        // No diagonal matches, so each corner keeps three quarters of its own pixel and takes a
        // quarter from the average of the opposite diagonal. With A = 16, B = 8 and C = 0, s is 4
        // and tl is (48 + 4) / 4 = 13.
        const u32 s = averagePixelPair(C, B);
        const u32 t = averagePixelPair(A, D);
        b.tl = mixThreeToOne(A, s);
        b.br = mixThreeToOne(D, s);
        b.tr = mixThreeToOne(B, t);
        b.bl = mixThreeToOne(C, t);
    }
    return b;
}

// The vector forms decide from lane masks; these are the same decisions per pixel.
struct Choice {
    // a means the diagonal A-D is drawn as the line, b the diagonal B-C. At most one is set;
    // neither means no match or an even vote.
    bool a, b;
};

// A negative vote picks A because the neighbours then side with B. A square of one colour is no
// tie, and the flag says whether it counts as a choice of A.
Choice vectorChoice(const Window& w, bool allEqualChoosesA) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D;
    const bool tie = A == D && C == B && A != B;
    const int r = tie ? superVote(w) : 0;
    Choice c;
    c.a = (A == D && C != B) || (tie && r < 0) || (allEqualChoosesA && A == B && B == C && C == D);
    c.b = (C == B && A != D) || (tie && r > 0);
    return c;
}

Block blockSuper2xSaiVector(const Window& w) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G, H = w.H;
    const u32 I = w.I, J = w.J, M = w.M, N = w.N, O = w.O, P = w.P;
    const Choice c = vectorChoice(w, true);
    Block b;
    if (B == D && B == E && A != F && B != I)
        b.tr = mixThreeToOne(B, A);
    else if (A == C && A == F && E != B && A != J)
        b.tr = mixThreeToOne(A, B);
    else
        b.tr = c.a ? A : c.b ? B : averagePixelPair(A, B);
    if (B == D && D == N && C != O && D != M)
        b.br = mixThreeToOne(D, C);
    else if (A == C && C == O && N != D && C != P)
        b.br = mixThreeToOne(C, D);
    else
        b.br = c.a ? D : c.b ? C : averagePixelPair(C, D);
    // c.a also covers a vote won by A, so this blends in checkerboard cases where the plain rule
    // keeps C.
    const bool blendDown = (A == H && B == A && G != C && A != M) || (c.a && G == A && A != O);
    b.bl = blendDown ? averagePixelPair(A, C) : C;
    const bool blendUp = (G == C && D == C && H != A && C != I) || (c.b && H == C && C != F);
    b.tl = blendUp ? averagePixelPair(A, C) : A;
    return b;
}

Block blockSuperEagleVector(const Window& w) {
    const u32 A = w.A, B = w.B, C = w.C, D = w.D, E = w.E, F = w.F, G = w.G, H = w.H;
    const u32 K = w.K, L = w.L, N = w.N, O = w.O;
    const Choice c = vectorChoice(w, false);
    if (c.a) {
        // The stronger mix needs two neighbours of A's colour on a line and a diagonal that won
        // outright; one that won by vote gets even averages.
        const bool sharp = (A == D && C != B) && ((L == A && G == A) || (O == A && E == A));
        return {A, sharp ? mixThreeToOne(A, B) : averagePixelPair(A, B),
                sharp ? mixThreeToOne(D, C) : averagePixelPair(C, D), D};
    }
    if (c.b) {
        const bool sharp = (C == B && A != D) && ((H == B && K == B) || (N == B && F == B));
        return {sharp ? mixThreeToOne(B, A) : averagePixelPair(A, B), B, C,
                sharp ? mixThreeToOne(C, D) : averagePixelPair(C, D)};
    }
    // A vertical edge, or a square of one colour, is copied unchanged. What remains is mixed
    // within each row only.
    if (A == C || B == D) return {A, B, C, D};
    return {mixThreeToOne(A, B), mixThreeToOne(B, A), mixThreeToOne(C, D), mixThreeToOne(D, C)};
}

using BlockRule = Block (*)(const Window&);

// delta is touched only when storeDelta is set. Source row y fills destination rows 2y and 2y + 1,
// so dst needs twice the height and width of the source.
template <typename P, BlockRule rule, bool storeDelta>
void filterPlain(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                 int height) {
    const long pitch = long(srcPitch);
    for (int y = 0; y < height; y++) {
        const u8* row = src + y * pitch;
        u8* top = dst + 2 * y * long(dstPitch);
        u8* bottom = top + dstPitch;
        for (int x = 0; x < width; x++) {
            const u8* a = row + x * long(sizeof(P));
            const Window w = loadWindow<P>(a, pitch);
            const Block b = rule(w);
            storePixel<P>(top + 2 * x * sizeof(P), P(b.tl));
            storePixel<P>(top + (2 * x + 1) * sizeof(P), P(b.tr));
            storePixel<P>(bottom + 2 * x * sizeof(P), P(b.bl));
            storePixel<P>(bottom + (2 * x + 1) * sizeof(P), P(b.br));
            // Super Eagle keeps a copy of the source at its own position; nothing reads it.
            if constexpr (storeDelta)
                storePixel<P>(delta + y * pitch + x * long(sizeof(P)), P(w.A));
        }
    }
}

// Eight bytes are four 16-bit pixels, whatever their alignment.
bool groupsEqual(const u8* a, const u8* b) {
    return std::memcmp(a, b, 8) == 0;
}

// One source row, four pixels per step. Delta row r + 1, column c + 1 holds the source
// pixel of row r, column c from the last frame this routine drew.
template <BlockRule rule>
void lineVector(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow, u32 dstPitch) {
    const long pitch = long(srcPitch);
    for (int x = 0; x < width; x += 4) {
        const u8* s = srcRow + (x - 1) * 2 - pitch; // row y - 1, column x - 1
        u8* d = deltaRow + x * 2;                   // row y, column x
        bool same = true;
        // Two overlapping compares, at bytes 0 and 6, cover 14 bytes: the seven columns x - 1 to x
        // + 5 that the windows of four pixels can reach. The four rows are y - 1 to y + 2.
        for (int r = 0; r < 4 && same; r++)
            same = groupsEqual(s + r * pitch, d + r * pitch) &&
                   groupsEqual(s + r * pitch + 6, d + r * pitch + 6);
        // Must follow the comparison, or this part would match itself. Only the top row is stored,
        // since the lower ones are still needed in their old state by the next lines.
        std::memcpy(d, s, 8);
        // Skipped pixels keep what dst already holds, so dst must still contain this rule's output
        // of the last frame.
        if (same) continue;
        // The second test stops the drawing at the row's end when width is not a multiple of four.
        for (int i = 0; i < 4 && x + i < width; i++) {
            const u8* a = srcRow + (x + i) * 2;
            const Block b = rule(loadWindow<u16>(a, pitch));
            u8* top = dstRow + (x + i) * 4;
            storePixel<u16>(top, u16(b.tl));
            storePixel<u16>(top + 2, u16(b.tr));
            storePixel<u16>(top + dstPitch, u16(b.bl));
            storePixel<u16>(top + dstPitch + 2, u16(b.br));
        }
    }
}

// Rows must go from top to bottom: line y + 1 overwrites delta row y + 1, which line y still has
// to compare. delta is laid out with the source's pitch.
template <void (*line)(const u8*, u8*, u32, int, u8*, u32)>
void filterVector16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                    int height) {
    for (int y = 0; y < height; y++)
        line(src + y * long(srcPitch), delta + y * long(srcPitch), srcPitch, width,
             dst + 2 * y * long(dstPitch), dstPitch);
}

} // namespace

// Uses the same rule as the plain path, so the redrawn pixels are equal in both; the other two
// line routines have rules of their own.
void filter2xSaiLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                        u32 dstPitch) {
    lineVector<block2xSai>(srcRow, deltaRow, srcPitch, width, dstRow, dstPitch);
}

void filterSuper2xSaiLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                             u32 dstPitch) {
    lineVector<blockSuper2xSaiVector>(srcRow, deltaRow, srcPitch, width, dstRow, dstPitch);
}

void filterSuperEagleLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                             u32 dstPitch) {
    lineVector<blockSuperEagleVector>(srcRow, deltaRow, srcPitch, width, dstRow, dstPitch);
}

void filter2xSai16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height) {
    if (mmxPathsEnabled)
        filterVector16<filter2xSaiLineMmx>(src, srcPitch, delta, dst, dstPitch, width, height);
    else
        filterPlain<u16, block2xSai, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

// Every pixel is redrawn at this depth, whatever mmxPathsEnabled says, and delta is left alone.
void filter2xSai32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height) {
    filterPlain<u32, block2xSai, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

void filterSuper2xSai16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    if (mmxPathsEnabled)
        filterVector16<filterSuper2xSaiLineMmx>(src, srcPitch, delta, dst, dstPitch, width, height);
    else
        filterPlain<u16, blockSuper2xSai, false>(src, srcPitch, delta, dst, dstPitch, width,
                                                 height);
}

void filterSuper2xSai32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPlain<u32, blockSuper2xSai, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

// delta is written on both paths, but in different places: shifted by one row and column in the
// vector path, at the source position in the plain one.
void filterSuperEagle16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    if (mmxPathsEnabled)
        filterVector16<filterSuperEagleLineMmx>(src, srcPitch, delta, dst, dstPitch, width, height);
    else
        filterPlain<u16, blockSuperEagle, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}

void filterSuperEagle32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPlain<u32, blockSuperEagle, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}
