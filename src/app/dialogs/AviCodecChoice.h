#pragma once
// The video compression choice of an AVI recording: the codecs the writer offers, the
// uncompressed one first; an empty name when cancelled.

#include <string>

std::string chooseAviCodecInDialog();
