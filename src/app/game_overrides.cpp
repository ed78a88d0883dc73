/*
 * Reads a game's code from its image, uses it as the section name in the overrides file, and lays
 * the values found there over the global settings. Failures travel as an empty section name, which
 * leaves the overrides at -1.
 */
#include "app/game_overrides.h"

#include <cstdio>

#include "app/ProfileFile.h"

std::string gameCodeSection(const char code[4]) {
    std::string s;
    for (int i = 0; i < 4; i++) {
        const unsigned char c = static_cast<unsigned char>(code[i]);
        // The space is refused too, and so are the characters with a meaning in ini syntax.
        if (c <= 0x20 || c >= 0x7F || c == '[' || c == ']' || c == ';' || c == '=') return {};
        s += char(c);
    }
    return s;
}

GameOverrides readGameOverrides(const std::string& iniPath, const std::string& section) {
    GameOverrides o;
    if (section.empty()) return o;
    const ProfileFile ini(iniPath);
    o.rtcEnabled = ini.getInt(section, "rtcEnabled", -1);
    o.flashSize = ini.getInt(section, "flashSize", -1);
    o.saveType = ini.getInt(section, "saveType", -1);
    o.mirroringEnabled = ini.getInt(section, "mirroringEnabled", -1);
    return o;
}

std::string readGameCodeSection(const std::string& imagePath) {
    FILE* f = std::fopen(imagePath.c_str(), "rb");
    if (!f) return {};
    char code[4];
    // Seeking past the end can succeed, so a short file is caught by the count of bytes read.
    const bool ok = std::fseek(f, 0xAC, SEEK_SET) == 0 && std::fread(code, 1, 4, f) == 4;
    std::fclose(f);
    return ok ? gameCodeSection(code) : std::string();
}

int overriddenFlashSize(int global, const GameOverrides& o) {
    return o.flashSize == 0x10000 || o.flashSize == 0x20000 ? o.flashSize : global;
}

int overriddenSaveType(int global, const GameOverrides& o) {
    return o.saveType >= 0 && o.saveType <= 5 ? o.saveType : global;
}

bool overriddenRtc(bool global, const GameOverrides& o) {
    // Values other than -1 and 0 turn the clock on.
    return o.rtcEnabled == -1 ? global : o.rtcEnabled != 0;
}
