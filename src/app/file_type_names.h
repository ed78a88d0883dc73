#pragma once
// What the file dialogs do with the typed name when the user picks another file type, and
// how a filter text of the string table becomes the toolkit's.

#include <string>

// The typed name after a type change to newExtension (with its dot, or empty): an empty
// name becomes "*" + extension (or stays empty); a name with a '.' keeps what comes before
// its first '.'; otherwise the extension is appended.
std::string fileNameForTypeChange(const std::string& typed, const std::string& newExtension);

// "desc|pattern|...||" -> "desc|pattern|..." (the trailing separators dropped).
std::string toolkitFilterText(const std::string& filter);
