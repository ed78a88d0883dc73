#pragma once
// The program's private temporary folder: one per user, mode 0700, checked to be ours and
// not a link, and files in it created exclusively, never through a link.

#include <string>

// The folder ($TMPDIR or /tmp, then "zub-UID"), created when missing; empty when it
// cannot be made safe (it exists but is a link, not ours, or open to others).
std::string privateTempFolder();

// Creates a new empty file "PREFIX-XXXXXX" in the private folder and returns its path, or
// an empty string on failure.
std::string createPrivateTempFile(const char* prefix);
