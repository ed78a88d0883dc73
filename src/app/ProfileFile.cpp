/*
 * Looks up and edits single entries of an ini file held as a list of text lines. Each lookup or
 * change loads the whole text through fileSystem(), splits it with ProfileLines, narrows it to a
 * line range with findSection and then to one line with findKey. Changes touch the line list,
 * which join turns back into text for a single writeFile call. The integer and struct forms are
 * layers of text coding over find and writeString, so matching and trimming are decided in one
 * place. Nothing parsed is kept between calls; the object holds only the path.
 */
#include "app/ProfileFile.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "app/FileSystem.h"

namespace {

// Compares byte by byte. The casts to unsigned char matter because tolower is undefined for
// negative char values, which bytes above 127 can be.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        begin++;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        end--;
    return text.substr(begin, end - begin);
}

// The file as lines without their endings; the ending style of the first line is kept
// for lines the writer adds.
struct ProfileLines {
    std::vector<std::string> lines;
    // Stays "\n" for an empty or missing file, which has no first line to take a style from.
    std::string eol = "\n";
    bool finalEol = true;

    // A closing newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, and finalEol
    // alone tells them apart so that join can restore the end.
    void parse(const std::string& text) {
        lines.clear();
        size_t start = 0;
        bool first = true;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            const bool terminated = nl != std::string::npos;
            // Treating the end of the text as the line's end also moves start past it below, which
            // stops the loop.
            if (!terminated) nl = text.size();
            std::string line = text.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                if (first) eol = "\r\n";
            }
            first = false;
            lines.push_back(std::move(line));
            finalEol = terminated;
            start = nl + 1;
        }
    }

    std::string join() const {
        std::string out;
        for (size_t i = 0; i < lines.size(); i++) {
            out += lines[i];
            if (i + 1 < lines.size() || finalEol) out += eol;
        }
        return out;
    }
};

// "[name]" -> name; nullopt for other lines.
std::optional<std::string> sectionName(const std::string& line) {
    // "[ Main ] x" gives "Main", as text after the bracket is ignored. Without a closing bracket
    // the rest of the line is the name, and "[]" is a section with an empty name.
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const size_t close = t.find(']');
    return trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct KeyLine {
    std::string key;
    std::string rawValue; // after '=', trimmed, quotes kept
};

std::optional<KeyLine> keyLine(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return KeyLine{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string unquote(const std::string& value) {
    // The length check keeps a lone quote from being taken as both ends of a pair. Blanks inside
    // the quotes survive, because trimming was done before this.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// Index range [first line after the header, end) of the first section of that name.
bool findSection(const ProfileLines& p, const std::string& section, size_t& begin, size_t& end) {
    // A later section of the same name is not searched. On false, begin and end are left unset, so
    // callers must test the result before using them.
    for (size_t i = 0; i < p.lines.size(); i++) {
        const auto name = sectionName(p.lines[i]);
        if (!name || !sameName(*name, section)) continue;
        begin = i + 1;
        end = begin;
        while (end < p.lines.size() && !sectionName(p.lines[end]))
            end++;
        return true;
    }
    return false;
}

// The first matching line wins. The outputs are set only on true, and `at` indexes the whole file
// rather than the section.
bool findKey(const ProfileLines& p, size_t begin, size_t end, const std::string& key, size_t& at,
             KeyLine& found) {
    for (size_t i = begin; i < end; i++) {
        const auto k = keyLine(p.lines[i]);
        if (k && sameName(k->key, key)) {
            at = i;
            found = *k;
            return true;
        }
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<std::string> ProfileFile::find(const std::string& section,
                                             const std::string& key) const {
    std::string text;
    if (!fileSystem().readFile(filePath, text)) return std::nullopt;
    ProfileLines p;
    p.parse(text);
    size_t begin, end, at;
    KeyLine found;
    // The order of the two tests is needed: findKey may only run once findSection has set the
    // range.
    if (!findSection(p, section, begin, end) || !findKey(p, begin, end, key, at, found))
        return std::nullopt;
    return unquote(found.rawValue);
}

std::string ProfileFile::getString(const std::string& section, const std::string& key,
                                   const std::string& fallback) const {
    const auto value = find(section, key);
    // A key that is present with an empty value gives "", not the fallback; getInt differs here.
    return value ? *value : fallback;
}

// Reading stops at the first character that is not a digit, so "12ab" gives 12 and a sign alone
// gives 0. Unsigned arithmetic makes overflow wrap instead of being undefined: "-1" becomes 0u - 1
// = 4294967295, which is -1 as an int.
int ProfileFile::parseInt(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10u + uint32_t(text[i++] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int ProfileFile::getInt(const std::string& section, const std::string& key, int fallback) const {
    const auto value = find(section, key);
    if (!value || value->empty()) return fallback;
    return parseInt(*value);
}

bool ProfileFile::getStruct(const std::string& section, const std::string& key, void* buffer,
                            size_t size) const {
    const auto value = find(section, key);
    // Two digits per byte plus two for the checksum: a 4-byte struct needs exactly 10 characters.
    // The check also keeps the indexing below within the text.
    if (!value || value->size() != size * 2 + 2) return false;
    std::vector<uint8_t> bytes(size + 1);
    for (size_t i = 0; i <= size; i++) {
        const int hi = hexDigit((*value)[2 * i]), lo = hexDigit((*value)[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++)
        sum = uint8_t(sum + bytes[i]);
    if (sum != bytes[size]) return false;
    // The caller's buffer is first written here, after length, digits and checksum have all
    // passed.
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < size; i++)
        out[i] = bytes[i];
    return true;
}

bool ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    // A file that is there but cannot be read is never replaced by one holding only this key.
    std::string text;
    // A file that does not exist passes this test with empty text, so the write below creates it.
    if (!fileSystem().readFile(filePath, text) && fileSystem().pathExists(filePath)) return false;
    ProfileLines p;
    p.parse(text);
    size_t begin, end, at;
    KeyLine found;
    if (findSection(p, section, begin, end)) {
        if (findKey(p, begin, end, key, at, found)) {
            // The stored text is compared with its quotes, so a stored "abc" in quotes is
            // rewritten as plain abc when abc is written.
            if (unquote(found.rawValue) == value && found.rawValue == value) return true;
            p.lines[at] = found.key + "=" + value;
        } else {
            // After the section's last non-blank line, so blank separators stay below it.
            size_t insert = end;
            // With the lines "[A]", "x=1", "", "[B]", the range of A is 1 to 3. The blank at 2 is
            // skipped, so the new key goes in at 2 and the blank still separates the sections. A
            // section without keys gets it right below its header.
            while (insert > begin && trim(p.lines[insert - 1]).empty())
                insert--;
            p.lines.insert(p.lines.begin() + long(insert), key + "=" + value);
        }
    } else {
        if (!p.lines.empty() && !p.finalEol) p.finalEol = true;
        p.lines.push_back("[" + section + "]");
        p.lines.push_back(key + "=" + value);
        p.finalEol = true;
    }
    return fileSystem().writeFile(filePath, p.join());
}

bool ProfileFile::writeInt(const std::string& section, const std::string& key, int value) {
    // -1 is stored as 4294967295, which parseInt wraps back to -1 when getInt reads it.
    return writeString(section, key, std::to_string(static_cast<uint32_t>(value)));
}

// The bytes FF 02 sum to 257, which is 1 modulo 256, so the text is "FF0201". getStruct checks the
// same layout; a change here must be made there too.
std::string ProfileFile::encodeStruct(const void* data, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
        sum = uint8_t(sum + bytes[i]);
    }
    text += kHex[sum >> 4];
    text += kHex[sum & 15];
    return text;
}

bool ProfileFile::writeStruct(const std::string& section, const std::string& key, const void* data,
                              size_t size) {
    return writeString(section, key, encodeStruct(data, size));
}

// Having nothing to remove is a success: false comes only from a failed write. Only the first
// matching line is erased.
bool ProfileFile::removeKey(const std::string& section, const std::string& key) {
    std::string text;
    if (!fileSystem().readFile(filePath, text)) return true;
    ProfileLines p;
    p.parse(text);
    size_t begin, end, at;
    KeyLine found;
    if (!findSection(p, section, begin, end) || !findKey(p, begin, end, key, at, found))
        return true;
    p.lines.erase(p.lines.begin() + long(at));
    return fileSystem().writeFile(filePath, p.join());
}
