#pragma once
// The file operations the shell's services use (preferences, game files, language files,
// the trace log). Tests install a FakeFileSystem to make reads and writes fail on purpose:
// CI runs as root, so permission errors never happen for real.

#include <ctime>
#include <map>
#include <set>
#include <string>

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The whole file; false when it cannot be opened for reading.
    virtual bool readFile(const std::string& path, std::string& contents) = 0;
    // Replaces the file's contents. The real layer writes with ReplacingFile: a temporary
    // file beside it (with the old file's permissions; through a link, beside the file it
    // names) renamed over the file once complete, so a failed write leaves the old file as
    // it was; a device or FIFO is written in place.
    virtual bool writeFile(const std::string& path, const std::string& contents) = 0;
    // Appends to the file, creating it when missing.
    virtual bool appendFile(const std::string& path, const std::string& contents) = 0;
    // The file opens for reading.
    virtual bool fileExists(const std::string& path) = 0;
    // Something is at the path, readable or not.
    virtual bool pathExists(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // Creates one directory level; true when it exists afterwards.
    virtual bool makeDirectory(const std::string& path) = 0;
    // A file can be created in the directory.
    virtual bool isWritableDirectory(const std::string& path) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    // Last modification time; false when the file does not exist.
    virtual bool modificationTime(const std::string& path, std::time_t& time) = 0;
    // Sets an existing file's modification time to now, leaving its contents; false when
    // the file is missing or cannot be written.
    virtual bool touchFile(const std::string& path) = 0;
};

// The layer in use: the real one unless a test installed another.
FileSystem& fileSystem();
// Installs a layer (nullptr restores the real one). The caller keeps ownership.
void setFileSystem(FileSystem* layer);

// An in-memory file system. Directories are implied by the files in them and by the
// ones made; paths listed in the failure sets make the matching operation fail.
class FakeFileSystem : public FileSystem {
public:
    bool readFile(const std::string& path, std::string& contents) override;
    bool writeFile(const std::string& path, const std::string& contents) override;
    bool appendFile(const std::string& path, const std::string& contents) override;
    bool fileExists(const std::string& path) override;
    bool pathExists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    bool makeDirectory(const std::string& path) override;
    bool isWritableDirectory(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    bool modificationTime(const std::string& path, std::time_t& time) override;
    bool touchFile(const std::string& path) override; // the time becomes touchTime

    std::time_t touchTime = 0;
    std::map<std::string, std::string> files;
    std::map<std::string, std::time_t> times;
    std::set<std::string> directories;
    std::set<std::string> unreadable; // files whose reads fail
    std::set<std::string> unwritable; // files or directories whose writes fail
    int writes = 0;                   // successful writeFile and appendFile calls
};

// Joins a directory and a name with one '/'.
std::string joinPath(const std::string& directory, const std::string& name);
// The directory part of a path ('/' or '\' separated), "" when it has none.
std::string parentDirectory(const std::string& path);
