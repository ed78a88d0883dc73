#pragma once
// The program's private temporary folder: one per user, mode 0700, checked to be ours and
// not a link, and files in it created exclusively, never through a link.

#include <string>
#include <vector>

// The folder ($TMPDIR or /tmp, then "zub-UID"), created when missing; empty when it
// cannot be made safe (it exists but is a link, not ours, or open to others).
std::string privateTempFolder();

// Creates a new empty file "PREFIX-XXXXXX" in the private folder and returns its path, or
// an empty string on failure.
std::string createPrivateTempFile(const char* prefix);

// The temporary file's extension for a member name: its own extension (with the dot) when
// that is 1 to 16 characters of [A-Za-z0-9_-], else ".tmp".
std::string tempExtensionFor(const std::string& memberName);

// ---- Recorded temporary files (archive members extracted for loading)
// Each file is listed in a record in the private folder as it is made, so the files of a
// run that ended without cleaning up are found and deleted by the next one.
struct TempFileRecord {
    std::string path;
    std::string tag;
};
extern std::vector<TempFileRecord> tempFileRecords;

// "ZubTempFileRecords" in the private folder; empty when the folder cannot be had.
std::string tempRecordFilePath();
// A new read-only file tag + four hex digits + extension, recorded; path empty on failure.
TempFileRecord createTempFile(const std::string& tag, const std::string& extension);
bool isInPrivateTempFolder(const std::string& path);
void recordTempFile(const std::string& path);
bool unrecordTempFile(const std::string& path);
void deleteTempFile(const std::string& path);
void deleteTempFilesOfTag(const std::string& tag, const std::string& keepPath);
void deleteAllTempFiles();
// Deletes the files the record names (only those inside the private folder; other names
// are dropped from the record untouched).
void deleteStaleTempFiles();
