#pragma once
// Text from files (ROM titles, archive member names) made fit for the window: at most
// maxBytes bytes of the source are taken (up to a NUL), kept when they are valid UTF-8 and
// read as Latin-1 otherwise; control characters become '?'. The toolkit only takes valid
// UTF-8, and a file must not decide how long a title grows.

#include <cstddef>
#include <string>

std::string boundedDisplayText(const char* data, size_t maxBytes);
inline std::string boundedDisplayText(const std::string& text, size_t maxBytes) {
    return boundedDisplayText(text.c_str(), maxBytes < text.size() ? maxBytes : text.size());
}
bool isValidUtf8(const std::string& text);
