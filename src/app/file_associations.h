#pragma once
// Game files opened by this program from the desktop: the program's file class is a desktop
// entry ("zub-binary.desktop") under the user's data folder, each bound extension a MIME
// type of our own ("application/x-zub-gba" for ".gba") in the package "mime/packages/zub.xml"
// there, made the default of that type in the user's "mimeapps.list". Bindings are only
// ever added; files of other programs are left as they were, apart from the lines we add.

#include <string>
#include <vector>

struct AssociationFolders {
    std::string dataHome;   // $XDG_DATA_HOME, or ~/.local/share
    std::string configHome; // $XDG_CONFIG_HOME, or ~/.config
};

// The folders from the environment; empty members when neither the variable nor HOME is set.
AssociationFolders userAssociationFolders();

// The extensions of the Associations dialog's boxes by bit (0x01 ".gb" .. 0x40 ".bin").
extern const char* const kAssociationExtensions[7];

// A desktop entry's Exec value that runs the program with one file: the path quoted and
// escaped as the Desktop Entry rules ask, so no character of it reaches a shell or becomes
// a field code.
std::string desktopExecLine(const std::string& programPath);

// Writes the desktop entry that opens files with the program, listing every type bound so
// far. False when it cannot be written.
bool registerBinaryFileClass(const AssociationFolders& folders, const std::string& programPath);
// Adds the extension's type to our MIME package and to the desktop entry, and makes the entry
// its default application. False when a file cannot be written.
bool bindExtensionToFileClass(const AssociationFolders& folders, const std::string& programPath,
                              const std::string& extension);
// The Associations dialog's OK: with at least one bit set, the file class and then each
// extension in bit order; the desktop's MIME database is refreshed afterwards. Failures are
// not reported. Returns the extensions bound.
std::vector<std::string> applyAssociations(unsigned bits, const AssociationFolders& folders,
                                           const std::string& programPath);

// Runs "update-mime-database <dataHome>/mime" without a shell and waits for it; tests put
// their own in place.
extern void (*mimeDatabaseUpdater)(const std::string& mimeFolder);
