/*
 * Edits dialog strings without touching any file; for example "a.b.gba" with ".sav" becomes
 * "a.sav", because everything from the first dot on is replaced.
 */
#include "app/file_type_names.h"

std::string fileNameForTypeChange(const std::string& typed, const std::string& newExtension) {
    if (typed.empty()) return newExtension.empty() ? std::string() : "*" + newExtension;
    const size_t dot = typed.find('.');
    if (dot != std::string::npos) return typed.substr(0, dot) + newExtension;
    return typed + newExtension;
}

std::string toolkitFilterText(const std::string& filter) {
    std::string s = filter;
    while (!s.empty() && s.back() == '|')
        s.pop_back();
    return s;
}
