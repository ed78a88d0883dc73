// The file writer every saver uses: the old file stays until the new one is complete, links
// are followed, modes carry over, and devices and FIFOs are written in place.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/FileSystem.h"
#include "app/drivers/WaveRecorderFile.h"
#include "gba/backup_memory.h"
#include "gba/battery_file.h"
#include "gba/save_state.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/cheats/gba_cheats.h"
#include "services/replacing_file.h"
#include "test_helpers.h"

namespace {

namespace fs = std::filesystem;

// Exercises the replacing writer on real files in a throwaway folder, then the choice of names for
// backup copies. Each fixture case starts with an empty folder, sets up its targets with plain
// stdio so the code under test has no part in the preparation, writes through that code and reads
// the result back from disk. Leftover temporary files show up as a wrong entry count, so a case
// has to account for every file, link or node it creates itself. The device case also runs the
// emulator's own savers, which work on global machine state.
void writeBytes(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string text(const std::vector<u8>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ReplacingFileTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        char pattern[] = "/tmp/zub_replaceXXXXXX";
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array, and the name is copied out only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload reports failure without throwing, so the base TearDown still
        // runs if the folder can't be removed.
        fs::remove_all(dir, error);
        GbaMachineTest::TearDown();
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    size_t filesInDir() const { return filesIn(dir); }
    std::string dir;
};

TEST_F(ReplacingFileTest, TheOldFileStaysUntilTheNewOneIsCommitted) {
    const std::string target = path("data.bin");
    writeBytes(target, "old");
    ReplacingFile out;
    std::FILE* f = out.open(target.c_str());
    ASSERT_NE(f, nullptr);
    std::fputs("new contents", f);
    // Pushes the bytes out of the stdio buffer, so the next check shows that even data already
    // handed to the system is not visible under the target's name.
    std::fflush(f);
    EXPECT_EQ(text(readFile(target)), "old") << "not before the commit";
    EXPECT_NE(out.writtenName(), target);
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(text(readFile(target)), "new contents");
    EXPECT_EQ(filesInDir(), 1u);

    // Abandoned (or destroyed uncommitted): nothing changes, nothing is left behind.
    {
        ReplacingFile dropped;
        std::fputs("lost", dropped.open(target.c_str()));
    }
    EXPECT_EQ(text(readFile(target)), "new contents");
    EXPECT_EQ(filesInDir(), 1u);

    // Kept open, the stream reads back what it wrote, now under the target's name.
    ReplacingFile kept;
    // The plus opens the stream for reading too, which the fread further down needs.
    std::FILE* rw = kept.open(target.c_str(), "wb+");
    ASSERT_NE(rw, nullptr);
    std::fputs("read back", rw);
    ASSERT_TRUE(kept.commit(true));
    // After release the stream belongs to the test, which has to close it itself.
    std::FILE* mine = kept.release();
    ASSERT_EQ(mine, rw);
    // Switching an update stream from writing to reading requires a reposition in between; this
    // one also returns to the first byte.
    std::rewind(mine);
    // Zero-filled and longer than the 9 bytes read, so the text is terminated for the string
    // comparison.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, 9, mine), 9u);
    EXPECT_STREQ(buffer, "read back");
    std::fclose(mine);
    EXPECT_EQ(text(readFile(target)), "read back");
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(ReplacingFileTest, FailuresLeaveTheTargetAndNoTemporaryFile) {
    const std::string target = path("keep.bin");
    writeBytes(target, "precious");
    const std::vector<u8> big(100000, 0x5A);
    {
        const FileSizeLimit limit(4096);
        // Cleared first, so the EFBIG below can't be left over from an earlier call.
        errno = 0;
        // 100000 bytes against a limit of 4096: the write fails after the temporary file was
        // begun, not at the open.
        EXPECT_FALSE(writeFileReplacing(target.c_str(), big.data(), big.size()));
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(text(readFile(target)), "precious");
    EXPECT_EQ(filesInDir(), 1u);
    // No folder: no file, and the reason.
    const std::string nowhere = path("missing/x.bin");
    ReplacingFile out;
    EXPECT_EQ(out.open(nowhere.c_str()), nullptr);
    EXPECT_EQ(out.error(), ENOENT);
    EXPECT_FALSE(out.commit());
    // A folder at the name is never written.
    EXPECT_FALSE(writeFileReplacing(dir.c_str(), "x", 1));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(ReplacingFileTest, LinksAreFollowedAndModesKept) {
    fs::create_directories(path("real"));
    const std::string real = path("real/file");
    const std::string link = path("link");
    writeBytes(real, "a");
    // An unusual mode on purpose: a newly created file would not get 0604 by default, so finding
    // it afterwards proves it was carried over.
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    // The link text is relative and resolves against the link's own folder, not the working
    // directory.
    fs::create_symlink("real/file", link);
    ASSERT_TRUE(writeFileReplacing(link.c_str(), "bb", 2));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(text(readFile(real)), "bb");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // A new file gets the usual mode for new files.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writeFileReplacing(path("new").c_str(), "c", 1));
    ::umask(mask);
    ASSERT_EQ(::stat(path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A device or FIFO given as the target is written into, never replaced by a regular file
// (as root, a rename over /dev/null would replace the system's null device).
TEST_F(ReplacingFileTest, DevicesAndFifosAreWrittenInPlace) {
    const std::string fifo = path("fifo");
    // The reader is set up before the write, since opening a FIFO for writing normally blocks
    // until someone reads from it.
    FifoDrain drain(fifo);
    ASSERT_TRUE(drain.ready());
    ASSERT_TRUE(writeFileReplacing(fifo.c_str(), "through the pipe", 16));
    EXPECT_EQ(text(drain.finish()), "through the pipe");
    EXPECT_TRUE(isDeviceOrFifo(fifo));

    // Every writer, through a null device of its own and through a link to it.
    const std::string null = path("null");
    // Creating device nodes usually needs privileges; the FIFO checks above have already run by
    // the time this skips.
    if (!makeNullDevice(null)) GTEST_SKIP() << "no device nodes here";
    fs::create_symlink("null", path("null.link"));
    resolvedSaveType = SAVE_FLASH;
    gbaBatteryWritesEnabled = 1;
    gbaCheatCount = 1;
    struct Writer {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so savers with different
        // signatures fit one table.
        bool (*write)(const char* target);
    };
    const Writer writers[] = {
        {"state", [](const char* t) { return gbaSaveStateFile(t); }},
        {"battery", [](const char* t) { return gbaSaveBatteryFile(t); }},
        {"cheat list", [](const char* t) { return saveGbaCheatList(t); }},
        {"shell file", [](const char* t) { return fileSystem().writeFile(t, "settings"); }},
        {"wav",
         [](const char* t) {
             WaveRecorderFile wav;
             if (!wav.openWaveFile(t)) return false;
             wav.writeWaveFormat(pcmStereo16Format(44100));
             wav.appendWaveData(64);
             return wav.closeWaveFile();
         }},
    };
    for (const Writer& w : writers) {
        for (const std::string& target : {null, path("null.link")}) {
            SCOPED_TRACE(std::string(w.what) + " to " + target);
            EXPECT_TRUE(w.write(target.c_str()));
            // Checks the node itself even when the target was the link, so a regular file put in
            // place of either one is noticed.
            EXPECT_TRUE(isDeviceOrFifo(null));
            EXPECT_TRUE(fs::is_symlink(path("null.link")));
            // The three entries are the FIFO, the null device and the link to it.
            EXPECT_EQ(filesInDir(), 3u) << "no temporary file, no replacement";
        }
    }
    gbaCheatCount = 0;
}

TEST(BackupNames, TheFirstFreeBakName) {
    char pattern[] = "/tmp/zub_bakXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = std::string(pattern) + "/game.sav";
    EXPECT_EQ(keepBackupCopy(base), "") << "no file, nothing to keep";
    writeBytes(base, "first");
    // Asking for a free name doesn't reserve it: the copy on the next line still gets the same
    // one.
    EXPECT_EQ(freeBackupName(base), base + ".bak");
    EXPECT_EQ(keepBackupCopy(base), base + ".bak");
    writeBytes(base, "second");
    EXPECT_EQ(keepBackupCopy(base), base + ".1.bak");
    EXPECT_EQ(text(readFile(base + ".bak")), "first");
    EXPECT_EQ(text(readFile(base + ".1.bak")), "second");
    EXPECT_EQ(text(readFile(base)), "second") << "a copy: the file stays";
    // A dangling link takes its name too.
    fs::create_symlink("nowhere", base + ".2.bak");
    EXPECT_EQ(freeBackupName(base), base + ".3.bak");
    fs::remove_all(pattern);
}

} // namespace
