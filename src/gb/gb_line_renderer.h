#pragma once

// The scanline renderer's entry points the frame loop calls.

// Composes background and window of the current line into gbLineBuffer.
void gbComposeLine();
// With draw false, the object timing pass: refills gbMode3ExtraLog with the extra
// mode-3 ticks of the first ten objects on the line. With draw true, draws them.
void gbDrawLineObjects(bool draw);
