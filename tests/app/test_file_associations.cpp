// Game files bound to the program on the desktop: the desktop entry, our MIME package and
// the user's defaults list; bindings are added, never removed, and other lines are kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/file_associations.h"
#include "shell_fixture.h"

namespace {

class FileAssociations : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        updates.clear();
        mimeDatabaseUpdater = [](const std::string& folder) { updates.push_back(folder); };
    }
    void TearDown() override {
        mimeDatabaseUpdater = saved;
        ShellTest::TearDown();
    }
    std::string& file(const std::string& path) { return fs.files[path]; }
    bool has(const std::string& path) { return fs.files.count(path) != 0; }

    static inline std::vector<std::string> updates;
    void (*saved)(const std::string&) = mimeDatabaseUpdater;
    AssociationFolders folders{"/home/u/.local/share", "/home/u/.config"};
    const std::string desktop = "/home/u/.local/share/applications/zub-binary.desktop";
    const std::string package = "/home/u/.local/share/mime/packages/zub.xml";
    const std::string defaults = "/home/u/.config/mimeapps.list";
};

} // namespace

TEST_F(FileAssociations, TickedExtensionsAreAddedAndEarlierOnesStay) {
    // Nothing ticked: nothing written, no database refresh.
    EXPECT_TRUE(applyAssociations(0, folders, "/opt/zub/zub").empty());
    EXPECT_FALSE(has(desktop));
    EXPECT_TRUE(updates.empty());

    // Only ".gba": the class and one type.
    file(defaults) = "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                     "[Default Applications]\napplication/x-zub-gba=other.desktop;\n"
                     "image/png=viewer.desktop;\n";
    EXPECT_EQ(applyAssociations(0x10, folders, "/opt/zub/zub"), std::vector<std::string>{".gba"});
    EXPECT_NE(file(desktop).find("Exec=\"/opt/zub/zub\" %f\n"), std::string::npos);
    EXPECT_NE(file(desktop).find("MimeType=application/x-zub-gba;\n"), std::string::npos);
    EXPECT_NE(file(package).find("<glob pattern=\"*.gba\""), std::string::npos);
    EXPECT_EQ(file(defaults), "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                              "[Default Applications]\napplication/x-zub-gba=zub-binary.desktop;\n"
                              "image/png=viewer.desktop;\n");
    EXPECT_EQ(updates, std::vector<std::string>{"/home/u/.local/share/mime"});

    // Again with ".gb" and ".bin": added to what is there.
    EXPECT_EQ(applyAssociations(0x41, folders, "/opt/zub/zub"),
              (std::vector<std::string>{".gb", ".bin"}));
    EXPECT_NE(file(desktop).find(
                  "MimeType=application/x-zub-bin;application/x-zub-gb;application/x-zub-gba;\n"),
              std::string::npos);
    for (const char* glob : {"*.gb\"", "*.gba\"", "*.bin\""})
        EXPECT_NE(file(package).find(glob), std::string::npos) << glob;
    EXPECT_NE(file(defaults).find("image/png=viewer.desktop;\napplication/x-zub-gb=zub-binary"),
              std::string::npos);
    EXPECT_NE(file(defaults).find("application/x-zub-bin=zub-binary.desktop;"), std::string::npos);

    // A missing defaults list is made with its section.
    fs.files.erase(defaults);
    applyAssociations(0x08, folders, "/opt/zub/zub");
    EXPECT_EQ(file(defaults),
              "[Default Applications]\napplication/x-zub-gbc=zub-binary.desktop;\n");
}

// The program's path never becomes a field code or a shell word of the entry.
TEST(FileAssociationsExec, PathsAreQuotedAndEscaped) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/zub/zub", "\"/opt/zub/zub\" %f"},
        {"/home/a b/zub", "\"/home/a b/zub\" %f"},
        {"/x/100%/zub", "\"/x/100%%/zub\" %f"},
        {"/x/$(rm)/`z`", "\"/x/\\\\$(rm)/\\\\`z\\\\`\" %f"},
        {"/x/\"q\\", "\"/x/\\\\\"q\\\\\\\\\" %f"},
        {"/x/a\nb", "\"/x/a?b\" %f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopExecLine(c.path), c.exec) << c.path;
}
