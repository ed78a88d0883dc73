#pragma once
// A private profile (ini) file with the semantics the settings code relies on: every read
// looks at the file as it is now and every write reaches the file at once; section and key
// names match without regard to case; values are trimmed of surrounding blanks and of one
// pair of matching quotes; a missing file reads as empty. Writes keep every other line of
// the file (comments, unknown sections, the stored spelling of a key) as it was, and a
// write that changes nothing leaves the file untouched.

#include <cstddef>
#include <optional>
#include <string>

class ProfileFile {
public:
    explicit ProfileFile(std::string path) : filePath(std::move(path)) {}

    const std::string& path() const { return filePath; }

    // The key's value, or nullopt when the section or key is missing.
    std::optional<std::string> find(const std::string& section, const std::string& key) const;
    // The value, or the default when the key is missing.
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback) const;
    // Decimal text read modulo 2^32 into an int ("4294967295" reads as -1); text that does
    // not start with a digit reads as 0; a missing key or empty value gives the default.
    int getInt(const std::string& section, const std::string& key, int fallback) const;
    // The struct form: two hexadecimal digits per byte, then a checksum byte (the sum of
    // the bytes modulo 256). False, with the buffer untouched, when the value is missing,
    // has another length, is not hexadecimal or fails its checksum.
    bool getStruct(const std::string& section, const std::string& key, void* buffer,
                   size_t size) const;

    // False when the file could not be written, or is there but could not be read (it is
    // then left alone).
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    // Writes "%u" of the value, so negative values are stored modulo 2^32.
    bool writeInt(const std::string& section, const std::string& key, int value);
    bool writeStruct(const std::string& section, const std::string& key, const void* data,
                     size_t size);
    bool removeKey(const std::string& section, const std::string& key);

    // Parsing helpers, shared with the tests.
    static int parseInt(const std::string& text);
    static std::string encodeStruct(const void* data, size_t size);

private:
    std::string filePath;
};
