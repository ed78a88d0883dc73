/*
 * Runs the real file system object against a scratch folder on disk, then checks two path helpers
 * that need no disk. The first test is one long sequence: later steps read what earlier writes,
 * links and appends left behind, so their order matters. It ends by deleting what it made, and
 * that clean-up is itself a check.
 */
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/FileSystem.h"

namespace {

std::string scratchFolder() {
    // mkdtemp replaces the six X characters in place, so dir holds the real name afterwards; an
    // empty result means the folder could not be made.
    std::string dir = ::testing::TempDir() + "zub_fs_XXXXXX";
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

} // namespace

TEST(RealFileSystem, WritesReplaceWholeFilesSafely) {
    FileSystem& fs = fileSystem();
    const std::string dir = scratchFolder();
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/zub.ini";

    ASSERT_TRUE(fs.writeFile(file, "first\n"));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(fs.writeFile(file, "second\n"));
    std::string text;
    ASSERT_TRUE(fs.readFile(file, text));
    EXPECT_EQ(text, "second\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the permissions stay

    // Through a link the linked file is replaced and the link stays a link.
    const std::string link = dir + "/link.ini";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_TRUE(fs.writeFile(link, "third\n"));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_TRUE(fs.readFile(file, text));
    EXPECT_EQ(text, "third\n");

    // The parent folder does not exist, and writing must fail rather than create it. Appending, in
    // contrast, creates a missing file.
    EXPECT_FALSE(fs.writeFile(dir + "/missing/zub.ini", "x"));
    EXPECT_TRUE(fs.appendFile(dir + "/trace.log", "a"));
    EXPECT_TRUE(fs.appendFile(dir + "/trace.log", "b"));
    ASSERT_TRUE(fs.readFile(dir + "/trace.log", text));
    EXPECT_EQ(text, "ab");
    std::time_t when = 0;
    EXPECT_TRUE(fs.modificationTime(file, when));
    EXPECT_GT(when, 0);
    EXPECT_TRUE(fs.isWritableDirectory(dir));
    EXPECT_TRUE(fs.makeDirectory(dir + "/sub"));
    EXPECT_TRUE(fs.makeDirectory(dir + "/sub")); // already there
    EXPECT_FALSE(fs.fileExists(dir + "/nothing"));

    // Only the three files are left: no temporary file stays behind.
    for (const char* name : {"/zub.ini", "/link.ini", "/trace.log"})
        fs.removeFile(dir + name);
    ::rmdir((dir + "/sub").c_str());
    // rmdir refuses a folder that still holds anything, so success here proves that nothing was
    // left over.
    EXPECT_EQ(::rmdir(dir.c_str()), 0);
}

TEST(PathHelpers, JoinAndParent) {
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(parentDirectory("/a/b.ini"), "/a");
    EXPECT_EQ(parentDirectory("/b.ini"), "/");
    // A backslash counts as a separator too.
    EXPECT_EQ(parentDirectory("C:\\z\\zub.ini"), "C:\\z");
    EXPECT_EQ(parentDirectory("zub.ini"), "");
}
