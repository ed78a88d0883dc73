/*
 * Puts file access behind one replaceable interface, so that code calling fileSystem() works on
 * the disk or on an in-memory double without knowing which. The real layer uses C and POSIX calls
 * and keeps no state; the fake one answers from its maps and sets of files, directories, times and
 * forbidden paths. setFileSystem switches between them, and both report failure by returning
 * false. Two helpers join and split paths purely as text, without looking at the disk.
 */
#include "app/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/replacing_file.h"

namespace {

class RealFileSystem : public FileSystem {
public:
    bool readFile(const std::string& path, std::string& contents) override {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        contents.clear();
        char buffer[65536];
        size_t n;
        // A short count can mean the end or an error, so the error flag is checked after the loop.
        // On a read error contents holds what had arrived by then.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            contents.append(buffer, n);
        const bool ok = !std::ferror(f);
        std::fclose(f);
        return ok;
    }

    bool writeFile(const std::string& path, const std::string& contents) override {
        return writeFileReplacing(path.c_str(), contents.data(), contents.size());
    }

    bool appendFile(const std::string& path, const std::string& contents) override {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (!f) return false;
        bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
        // fclose comes first in the expression so that it runs even after a failed write. It
        // flushes the buffer, so a full disk may show up only here.
        ok = std::fclose(f) == 0 && ok;
        return ok;
    }

    // Means "can be opened for reading", so a file without read permission counts as absent here,
    // while pathExists still finds it.
    bool fileExists(const std::string& path) override {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        std::fclose(f);
        return true;
    }

    bool pathExists(const std::string& path) override {
        struct stat st {};
        // lstat looks at the link itself, so a link whose target is gone still counts as an
        // existing path.
        return ::lstat(path.c_str(), &st) == 0;
    }

    bool isDirectory(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool makeDirectory(const std::string& path) override {
        // A directory that is already there is a success, but a file of that name is not. Parents
        // are not created.
        return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(path));
    }

    bool isWritableDirectory(const std::string& path) override {
        // Creating an entry in a directory needs the search permission as well as the write
        // permission.
        return isDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
    }

    bool removeFile(const std::string& path) override { return std::remove(path.c_str()) == 0; }

    bool modificationTime(const std::string& path, std::time_t& time) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return false;
        time = st.st_mtime;
        return true;
    }

    bool touchFile(const std::string& path) override {
        struct stat st {};
        // Unlike the touch command this never creates a file; the null times below mean the
        // current time.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
    }
};

RealFileSystem realFileSystem; // not saved: stateless
FileSystem* installedLayer;    // not saved: a test seam

} // namespace

FileSystem& fileSystem() {
    return installedLayer ? *installedLayer : realFileSystem;
}

// Only the pointer is kept: the layer must outlive its use, and null brings the real file system
// back.
void setFileSystem(FileSystem* layer) {
    installedLayer = layer;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// Either kind of slash separates: "a/b" gives "a", "/a" gives "/" so that the root is not lost,
// and a bare name gives an empty string.
std::string parentDirectory(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return "";
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

// ---- FakeFileSystem ------------------------------------------------------------------

bool FakeFileSystem::readFile(const std::string& path, std::string& contents) {
    auto it = files.find(path);
    if (it == files.end() || unreadable.count(path)) return false;
    contents = it->second;
    return true;
}

bool FakeFileSystem::writeFile(const std::string& path, const std::string& contents) {
    // Forbidding a directory also blocks the files directly in it, but not those in its
    // subdirectories. The same test guards appending and making directories.
    if (unwritable.count(path) || unwritable.count(parentDirectory(path))) return false;
    files[path] = contents;
    writes++;
    return true;
}

bool FakeFileSystem::appendFile(const std::string& path, const std::string& contents) {
    if (unwritable.count(path) || unwritable.count(parentDirectory(path))) return false;
    // A file not in the map starts out empty, so appending creates it as the real layer does.
    files[path] += contents;
    writes++;
    return true;
}

bool FakeFileSystem::fileExists(const std::string& path) {
    return files.count(path) && !unreadable.count(path);
}

bool FakeFileSystem::pathExists(const std::string& path) {
    return files.count(path) || isDirectory(path);
}

bool FakeFileSystem::isDirectory(const std::string& path) {
    if (directories.count(path)) return true;
    // A stored file implies its folders: "saves/a.sav" makes "saves" a directory. The added slash
    // keeps "save" from matching that name.
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    for (const auto& [name, contents] : files)
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

bool FakeFileSystem::makeDirectory(const std::string& path) {
    // An existing directory succeeds even when it is marked unwritable, because nothing has to be
    // created.
    if (isDirectory(path)) return true;
    if (unwritable.count(path) || unwritable.count(parentDirectory(path))) return false;
    directories.insert(path);
    return true;
}

bool FakeFileSystem::isWritableDirectory(const std::string& path) {
    return isDirectory(path) && !unwritable.count(path);
}

bool FakeFileSystem::removeFile(const std::string& path) {
    return files.erase(path) > 0;
}

bool FakeFileSystem::modificationTime(const std::string& path, std::time_t& time) {
    if (!files.count(path)) return false;
    auto it = times.find(path);
    // A file whose time was never set reports 0 instead of failing.
    time = it == times.end() ? 0 : it->second;
    return true;
}

bool FakeFileSystem::touchFile(const std::string& path) {
    if (!files.count(path) || unwritable.count(path)) return false;
    // The time comes from a field, not the clock, so that a test can predict it.
    times[path] = touchTime;
    return true;
}
