/*
 * Binds game file extensions to the program through three freedesktop files: a MIME package, a
 * desktop entry and the user's list of default applications. The package doubles as the record of
 * what is bound: each binding reads its suffixes back, adds one and rewrites both package and
 * entry from the resulting set. applyAssociations drives this for every selected extension and
 * then refreshes the MIME database once. All files are written beneath the folders passed in, so
 * callers decide where the changes land.
 */
#include "app/file_associations.h"

#include <cstdlib>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

#include "app/FileSystem.h"

extern char** environ;

const char* const kAssociationExtensions[7] = {".gb",  ".sgb", ".cgb", ".gbc",
                                               ".gba", ".agb", ".bin"};

namespace {

constexpr const char kDesktopName[] = "zub-binary.desktop";
constexpr const char kTypePrefix[] = "application/x-zub-";
constexpr const char kDefaultsSection[] = "[Default Applications]";

// The arguments go straight to the program, so spaces or quotes in the folder name need no
// escaping. A failed start is ignored, and so is the exit status.
void runUpdateMimeDatabase(const std::string& mimeFolder) {
    const char* argv[] = {"update-mime-database", mimeFolder.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return;
    int status = 0;
    // Waiting makes the refresh finish before the caller goes on, and keeps the child from
    // remaining as a zombie process.
    waitpid(pid, &status, 0);
}

// Creates the folder and its missing parents.
bool makeFolders(const std::string& path) {
    FileSystem& fs = fileSystem();
    if (path.empty() || fs.isDirectory(path)) return true;
    const std::string parent = parentDirectory(path);
    // The recursion builds from the outermost missing folder inwards. Comparing parent with path
    // ends it at a root that is its own parent.
    if (!parent.empty() && parent != path && !makeFolders(parent)) return false;
    return fs.makeDirectory(path);
}

std::string packagePath(const AssociationFolders& f) {
    return joinPath(f.dataHome, "mime/packages/zub.xml");
}

std::string desktopPath(const AssociationFolders& f) {
    return joinPath(f.dataHome, std::string("applications/") + kDesktopName);
}

// "gba" of ".gba", lower case; empty for anything but letters and digits.
std::string typeSuffix(const std::string& extension) {
    std::string out;
    for (size_t i = extension.size() && extension[0] == '.' ? 1 : 0; i < extension.size(); i++) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
        out += c;
    }
    return out;
}

// The extensions our package holds already (its types' suffixes).
std::set<std::string> boundSuffixes(const AssociationFolders& f) {
    std::set<std::string> out;
    std::string text;
    // A package that cannot be read counts as holding no bindings, which is the normal state
    // before the first one.
    if (!fileSystem().readFile(packagePath(f), text)) return out;
    const std::string marker = std::string("<mime-type type=\"") + kTypePrefix;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
        // Moving past the marker makes the next search start further on, so the loop ends. Each
        // name found is checked by typeSuffix again, and unusable ones are left out.
        at += marker.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos) break;
        const std::string suffix = typeSuffix(text.substr(at, end - at));
        if (!suffix.empty()) out.insert(suffix);
    }
    return out;
}

// The package is rebuilt whole from the set, so callers must include the suffixes bound earlier or
// those bindings disappear. The set also removes duplicates and keeps the output in a stable
// order.
bool writePackage(const AssociationFolders& f, const std::set<std::string>& suffixes) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const std::string& s : suffixes) {
        xml += std::string("  <mime-type type=\"") + kTypePrefix + s + "\">\n";
        xml += "    <comment>Game image (." + s + ")</comment>\n";
        // Above the default weight, so the file goes by its extension to this type.
        xml += "    <glob pattern=\"*." + s + "\" weight=\"60\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    const std::string path = packagePath(f);
    return makeFolders(parentDirectory(path)) && fileSystem().writeFile(path, xml);
}

bool writeDesktopEntry(const AssociationFolders& f, const std::string& programPath,
                       const std::set<std::string>& suffixes) {
    std::string types;
    // Each type ends with a semicolon, as desktop entry lists do: "gb" and "gba" give
    // "application/x-zub-gb;application/x-zub-gba;".
    for (const std::string& s : suffixes)
        types += kTypePrefix + s + ";";
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Zub\n"
                        "Comment=Binary\n"
                        "NoDisplay=true\n";
    entry += "Exec=" + desktopExecLine(programPath) + "\n";
    if (!types.empty()) entry += "MimeType=" + types + "\n";
    const std::string path = desktopPath(f);
    return makeFolders(parentDirectory(path)) && fileSystem().writeFile(path, entry);
}

// Sets "type=zub-binary.desktop;" in the defaults section, keeping every other line.
bool setDefaultApplication(const AssociationFolders& f, const std::string& type) {
    const std::string path = joinPath(f.configHome, "mimeapps.list");
    std::string text;
    fileSystem().readFile(path, text);
    std::vector<std::string> lines;
    // A last line without a newline is still kept, and a final newline adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    const std::string line = type + "=" + kDesktopName + ";";
    // The line count serves as the "not found" value, since no valid index can equal it. If the
    // section appears more than once, the last one is used.
    size_t section = lines.size();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == kDefaultsSection) section = i;
    if (section == lines.size()) {
        lines.push_back(kDefaultsSection);
        lines.push_back(line);
    } else {
        size_t i = section + 1;
        bool replaced = false;
        for (; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); i++) {
            // The comparison includes the equals sign, so the entry for "application/x-zub-gb"
            // does not match the one for "application/x-zub-gbc". Every matching line in the
            // section is replaced.
            if (lines[i].compare(0, type.size() + 1, type + "=") == 0) {
                lines[i] = line;
                replaced = true;
            }
        }
        if (!replaced) {
            // After the section's last entry, before any blank lines that end it.
            size_t at = i;
            // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, the
            // search stops at 3 and steps back to 2, so the new line directly follows the entry.
            while (at > section + 1 && lines[at - 1].empty())
                at--;
            lines.insert(lines.begin() + long(at), line);
        }
    }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return makeFolders(f.configHome) && fileSystem().writeFile(path, out);
}

} // namespace

// Null is allowed and turns the refresh off, because applyAssociations tests the pointer before
// calling it.
void (*mimeDatabaseUpdater)(const std::string& mimeFolder) = runUpdateMimeDatabase;

AssociationFolders userAssociationFolders() {
    AssociationFolders f;
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG value is passed over in favour of HOME, since the XDG rules accept
    // absolute paths only.
    if (data && *data == '/')
        f.dataHome = data;
    else if (home && *home)
        f.dataHome = joinPath(home, ".local/share");
    if (config && *config == '/')
        f.configHome = config;
    else if (home && *home)
        f.configHome = joinPath(home, ".config");
    return f;
}

std::string desktopExecLine(const std::string& programPath) {
    // Inside double quotes the Desktop Entry rules take '"', '`', '$' and '\' escaped by a
    // backslash; the value's own escapes then double every backslash once more. '%' is a
    // field code everywhere and is written "%%".
    std::string quoted = "\"";
    // A dollar sign comes out behind two backslashes, and a single backslash comes out as four.
    // Line breaks and tabs become question marks, so the value stays on one line of the entry.
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '%')
            quoted += "%%";
        else if (c == '\n' || c == '\r' || c == '\t')
            quoted += '?';
        else
            quoted += c;
    }
    return quoted + "\" %f";
}

bool registerBinaryFileClass(const AssociationFolders& folders, const std::string& programPath) {
    if (folders.dataHome.empty()) return false;
    // The types already bound are read back and listed again, so refreshing the entry with a new
    // program path drops none of them.
    return writeDesktopEntry(folders, programPath, boundSuffixes(folders));
}

bool bindExtensionToFileClass(const AssociationFolders& folders, const std::string& programPath,
                              const std::string& extension) {
    const std::string suffix = typeSuffix(extension);
    if (suffix.empty() || folders.dataHome.empty() || folders.configHome.empty()) return false;
    std::set<std::string> suffixes = boundSuffixes(folders);
    suffixes.insert(suffix);
    // The steps stop at the first failure, and files written before it stay as they are. The
    // default comes last, so it is set only once the type and the entry it names have been
    // written.
    return writePackage(folders, suffixes) && writeDesktopEntry(folders, programPath, suffixes) &&
           setDefaultApplication(folders, kTypePrefix + suffix);
}

std::vector<std::string> applyAssociations(unsigned bits, const AssociationFolders& folders,
                                           const std::string& programPath) {
    std::vector<std::string> bound;
    // Only the low seven bits have an extension: 0x11 selects bits 0 and 4, which are ".gb" and
    // ".gba". With none of them set, no file is touched.
    if ((bits & 0x7F) == 0) return bound;
    // The result can be ignored because each successful binding below writes the desktop entry
    // again.
    registerBinaryFileClass(folders, programPath);
    for (int bit = 0; bit < 7; bit++) {
        if (!(bits & (1u << bit))) continue;
        if (bindExtensionToFileClass(folders, programPath, kAssociationExtensions[bit]))
            bound.push_back(kAssociationExtensions[bit]);
    }
    // Run once after the loop, so the database is rebuilt a single time however many extensions
    // were bound.
    if (mimeDatabaseUpdater && !folders.dataHome.empty())
        mimeDatabaseUpdater(joinPath(folders.dataHome, "mime"));
    return bound;
}
