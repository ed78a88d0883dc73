// Archives and the private temporary files: formats, member choice, nesting, the size cap,
// the extension rule and the record of temporary files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "app/ArchiveFile.h"
#include "app/ProfileFile.h"
#include "app/private_temp.h"
#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

struct Member {
    std::string name;
    std::string data;
    int64_t zeros = 0; // appended zero bytes (large members without a large fixture)
};

// Writes an archive of the members: format "zip", "7z", "tar", or "gz" or "bz2" (one raw
// stream).
void writeArchive(const std::string& path, const std::string& format,
                  const std::vector<Member>& members) {
    archive* a = archive_write_new();
    if (format == "zip") archive_write_set_format_zip(a);
    if (format == "7z") archive_write_set_format_7zip(a);
    if (format == "tar") archive_write_set_format_pax_restricted(a);
    if (format == "gz" || format == "bz2") {
        if (format == "gz")
            archive_write_add_filter_gzip(a);
        else
            archive_write_add_filter_bzip2(a);
        archive_write_set_format_raw(a);
    }
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, int64_t(m.data.size()) + m.zeros);
        archive_write_header(a, e);
        archive_write_data(a, m.data.data(), m.data.size());
        const std::string block(1 << 16, '\0');
        for (int64_t left = m.zeros; left > 0; left -= int64_t(block.size()))
            archive_write_data(a, block.data(),
                               size_t(std::min<int64_t>(left, int64_t(block.size()))));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

int chooserCalls = 0;
int chooserAnswer = 0; // index into the candidates, -1 cancels
std::vector<std::string> chooserNames;
int chooseMember(const ArchiveFile&, const std::vector<ArchiveCandidate>& candidates) {
    chooserCalls++;
    chooserNames.clear();
    for (const auto& c : candidates)
        chooserNames.push_back(c.name);
    if (chooserAnswer < 0 || chooserAnswer >= int(candidates.size())) return -1;
    return candidates[size_t(chooserAnswer)].index;
}
std::vector<std::string> warnings;
bool warningAnswer = true;
bool recordWarning(const std::string& text, const std::string& caption, bool) {
    warnings.push_back(caption + ": " + text);
    return warningAnswer;
}

class Archives : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("zub_archives_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
        const char* old = std::getenv("TMPDIR");
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        tempFileRecords.clear();
        archiveMemberChooser = chooseMember;
        archiveWarningBox = recordWarning;
        chooserCalls = 0;
        chooserAnswer = 0;
        warnings.clear();
        warningAnswer = true;
    }
    void TearDown() override {
        deleteAllTempFiles();
        archiveMemberChooser = nullptr;
        archiveWarningBox = nullptr;
        if (hadTmp)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(root);
    }
    std::string at(const std::string& name) { return (root / name).string(); }
    std::vector<std::string> privateFiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(privateTempFolder()))
            if (e.path().filename() != "ZubTempFileRecords") names.push_back(e.path().filename());
        return names;
    }

    fs::path root;
    std::string oldTmp;
    bool hadTmp = false;
};

} // namespace

TEST(ArchiveNames, TemporaryExtensionRule) {
    const struct {
        const char *member, *want;
    } cases[] = {
        {"game.gba", ".gba"},
        {"dir/Game.GBC", ".GBC"},
        {"a.b.sav", ".sav"},
        {"noext", ".tmp"},
        {"trailing.", ".tmp"},
        {"x.abcdefghijklmnop", ".abcdefghijklmnop"}, // 16 characters
        {"x.abcdefghijklmnopq", ".tmp"},             // 17
        {"x.g_b-a9", ".g_b-a9"},
        {"x.gb a", ".tmp"},
        {"x.gb;rm", ".tmp"},
        {"x.gb/../../evil", ".tmp"},
        {"x.\xC3\xA9t\xC3\xA9", ".tmp"},
        {"dir.v2/game", ".tmp"}, // the dot of a folder is no extension
        {"outer.zip|inner.gb", ".gb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tempExtensionFor(c.member), c.want) << c.member;
}

// A plain file is an archive of one item; formats are found by signature before
// extension, so a zip named .tar opens as zip and a .gba never reaches the archive reader.
TEST_F(Archives, DetectsFormatsBySignatureThenExtension) {
    std::ofstream(at("plain.gba"), std::ios::binary) << "not an archive";
    ArchiveFile plain(at("plain.gba"), "");
    EXPECT_FALSE(plain.isArchive());
    ASSERT_EQ(plain.itemCount(), 1);
    EXPECT_EQ(plain.itemSize(0), 14u);

    writeArchive(at("really_zip.tar"), "zip", {{"game.gba", "GBA!"}});
    ArchiveFile zip(at("really_zip.tar"), "");
    EXPECT_EQ(zip.formatName(), "zip");
    ASSERT_EQ(zip.itemCount(), 1);
    EXPECT_EQ(zip.itemName(0), "game.gba");

    for (const char* format : {"7z", "tar"}) {
        const std::string path = at(std::string("a.") + format);
        writeArchive(path, format, {{"one.gb", "GB"}, {"two.gba", "GBA"}});
        ArchiveFile a(path, "");
        EXPECT_EQ(a.formatName(), format);
        ASSERT_EQ(a.itemCount(), 2) << format;
        EXPECT_EQ(a.itemName(1), "two.gba");
    }
    writeArchive(at("game.gba.gz"), "gz", {{"data", "compressed game"}});
    ArchiveFile gz(at("game.gba.gz"), "");
    EXPECT_EQ(gz.formatName(), "gzip");
    ASSERT_EQ(gz.itemCount(), 1);
    EXPECT_EQ(gz.itemName(0), "game.gba") << "a stream is named after its file";

    ArchiveFile missing(at("missing.zip"), "");
    EXPECT_EQ(missing.itemCount(), 0);
    EXPECT_FALSE(missing.isArchive());
    std::ofstream(at("broken.zip"), std::ios::binary) << "PK\x03\x04garbage";
    ArchiveFile broken(at("broken.zip"), "");
    EXPECT_TRUE(broken.isArchive());
    EXPECT_EQ(broken.itemCount(), 0) << "a bad archive has no items";
}

// The member named after '|' is extracted into the private folder under a new read-only
// temporary file with the member's extension; a gzip stream too.
TEST_F(Archives, ExtractsTheNamedMemberIntoThePrivateFolder) {
    writeArchive(at("set.zip"), "zip", {{"readme.txt", "hello"}, {"Game.gba", "GBA image"}});
    std::string display, file;
    ASSERT_TRUE(openArchivedFile(at("set.zip") + "|game.GBA", display, file, "rom",
                                 romArchiveIgnoreList()));
    EXPECT_EQ(chooserCalls, 0) << "the name matches without regard to case";
    EXPECT_EQ(display, at("set.zip") + "|Game.gba");
    EXPECT_TRUE(isInPrivateTempFolder(file)) << file;
    EXPECT_EQ(file.substr(file.size() - 4), ".gba");
    EXPECT_EQ(readFile(file), "GBA image");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
    struct stat folder {};
    ASSERT_EQ(stat(privateTempFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    writeArchive(at("game.gb.gz"), "gz", {{"data", "GB image"}});
    ASSERT_TRUE(openArchivedFile(at("game.gb.gz"), display, file, "rom", romArchiveIgnoreList()));
    EXPECT_EQ(display, at("game.gb.gz") + "|game.gb");
    EXPECT_EQ(readFile(file), "GB image");
}

// Two levels named by the path extract twice without a question; the first level's
// temporary file is gone afterwards and only the second is left.
TEST_F(Archives, NestedArchivesKeepOnlyTheLastTemporaryFile) {
    writeArchive(at("inner.7z"), "7z", {{"deep.gbc", "GBC image"}});
    writeArchive(at("outer.zip"), "zip", {{"inner.7z", readFile(at("inner.7z"))}});
    std::string display, file;
    const std::string path = at("outer.zip") + "|inner.7z|deep.gbc";
    ASSERT_TRUE(openArchivedFile(path, display, file, "rom", romArchiveIgnoreList()));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(display, path);
    EXPECT_EQ(readFile(file), "GBC image");
    EXPECT_EQ(privateFiles().size(), 1u);
    EXPECT_EQ(tempFileRecords.size(), 1u);
}

// Without a name a single candidate is taken; ignored extensions are not offered; a wrong
// name asks even for a single candidate; an archive of only ignored files asks first.
TEST_F(Archives, MemberChoiceByCandidates) {
    writeArchive(at("one.zip"), "zip", {{"notes.txt", "x"}, {"save.sav", "y"}, {"g.gb", "GB"}});
    std::string display, file;
    ASSERT_TRUE(openArchivedFile(at("one.zip"), display, file, "rom", romArchiveIgnoreList()));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(readFile(file), "GB");

    ASSERT_TRUE(openArchivedFile(at("one.zip") + "|nothere.gb", display, file, "rom",
                                 romArchiveIgnoreList()));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(chooserNames, std::vector<std::string>{"g.gb"});

    writeArchive(at("docs.zip"), "zip", {{"a/readme.txt", "r"}, {"a/info.nfo", "i"}});
    chooserCalls = 0;
    ASSERT_TRUE(openArchivedFile(at("docs.zip"), display, file, "rom", romArchiveIgnoreList()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("wrong type of files"), std::string::npos);
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ((chooserNames), (std::vector<std::string>{"info.nfo", "readme.txt"}))
        << "the common folder is stripped and the names sorted";

    warnings.clear();
    warningAnswer = false;
    EXPECT_FALSE(openArchivedFile(at("docs.zip"), display, file, "rom", romArchiveIgnoreList()));

    chooserAnswer = -1;
    writeArchive(at("two.zip"), "zip", {{"a.gb", "A"}, {"b.gba", "B"}});
    const size_t before = privateFiles().size();
    EXPECT_FALSE(openArchivedFile(at("two.zip"), display, file, "rom", romArchiveIgnoreList()));
    EXPECT_EQ(privateFiles().size(), before) << "a cancelled choice leaves no file";

    writeArchive(at("empty.zip"), "zip", {});
    warnings.clear();
    EXPECT_FALSE(openArchivedFile(at("empty.zip"), display, file, "rom", romArchiveIgnoreList()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Nothing to load!"), std::string::npos);
}

// A member above the cap is refused and its temporary file removed; one at the cap passes.
TEST_F(Archives, MembersAboveTheSizeCapAreRefused) {
    writeArchive(at("big.zip"), "zip", {{"big.gba", "", int64_t(kArchiveMemberCap) + 1}});
    std::string display, file;
    EXPECT_FALSE(openArchivedFile(at("big.zip"), display, file, "rom", romArchiveIgnoreList()));
    EXPECT_TRUE(privateFiles().empty());

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"big.gba\" from \"" + at("big.zip") + "\""), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("larger than 64 MB"), std::string::npos) << warnings[0];

    writeArchive(at("cap.zip"), "zip", {{"cap.gba", "", int64_t(kArchiveMemberCap)}});
    ASSERT_TRUE(openArchivedFile(at("cap.zip"), display, file, "rom", romArchiveIgnoreList()));
    EXPECT_EQ(fs::file_size(file), kArchiveMemberCap);
}

// The record lists the files with no gaps; removing one moves the last into its place;
// clean-up deletes only files inside the private folder, whatever the record says.
TEST_F(Archives, TemporaryFileRecordAndCleanUp) {
    TempFileRecord t[4];
    for (auto& r : t) {
        r = createTempFile("rom", ".gba");
        ASSERT_FALSE(r.path.empty());
    }
    const std::string record = tempRecordFilePath();
    ProfileFile ini(record);
    EXPECT_TRUE(unrecordTempFile(t[1].path));
    EXPECT_EQ(ini.getString("Files", "File0", ""), t[0].path);
    EXPECT_EQ(ini.getString("Files", "File1", ""), t[3].path);
    EXPECT_EQ(ini.getString("Files", "File2", ""), t[2].path);
    EXPECT_EQ(ini.getString("Files", "File3", ""), "");

    deleteTempFilesOfTag("rom", t[2].path);
    EXPECT_TRUE(fs::exists(t[2].path));
    EXPECT_FALSE(fs::exists(t[0].path));
    EXPECT_FALSE(fs::exists(t[3].path));

    // A crash left a record naming a user's file outside the folder and a link inside it.
    const std::string outside = at("precious.sav");
    std::ofstream(outside) << "keep me";
    const std::string link = privateTempFolder() + "/rom1234.gba";
    fs::create_symlink(outside, link);
    recordTempFile(outside);
    recordTempFile(link);
    recordTempFile(privateTempFolder() + "/../precious.sav");
    tempFileRecords.clear();
    deleteStaleTempFiles();
    EXPECT_TRUE(fs::exists(outside)) << "clean-up stays inside the private folder";
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_FALSE(fs::exists(t[2].path));
    EXPECT_FALSE(fs::is_symlink(link)) << "the link itself goes, not what it points to";
    EXPECT_FALSE(fs::exists(record)) << "an empty record file is removed";
}

namespace {
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

// Damaged streams and members are refused, each with a message that names the file and
// says what is wrong, and nothing is left in the private folder. A stream the reader
// cannot take for one is not passed through as the member (which would be the same archive
// again, without end).
TEST_F(Archives, DamagedArchivesAndMembersAreRefusedWithAMessage) {
    std::string game(4000, '\0');
    for (size_t i = 0; i < game.size(); i++)
        game[i] = char(i * 7 + i / 13);
    writeArchive(at("good.gba.gz"), "gz", {{"data", game}});
    writeArchive(at("good.gba.bz2"), "bz2", {{"data", game}});
    writeArchive(at("good.zip"), "zip", {{"game.gba", game}});
    const std::string gz = readFile(at("good.gba.gz"));
    const std::string bz2 = readFile(at("good.gba.bz2"));
    const std::string zip = readFile(at("good.zip"));
    std::string badCrc = gz;
    badCrc[badCrc.size() - 8] ^= 0x5A;
    writeArchive(at("holder.zip"), "zip", {{"bad.bz2", "BZh9garbage"}});
    const std::string holder = readFile(at("holder.zip"));
    std::string badZip = zip;
    badZip[60] ^= 0x5A; // inside the member's data
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"tiny.bz2", "BZh", "Cannot read the archive"},
        {"bad.bz2", "BZh9garbage", "Cannot read the archive"},
        {"bad.gz", "\x1F\x8Bgarbage", "Cannot read the archive"},
        {"cut.gba.gz", gz.substr(0, gz.size() / 2), "truncated"},
        {"cut.gba.bz2", bz2.substr(0, bz2.size() / 2), "truncated"},
        {"crc.gba.gz", badCrc, "CRC error"},
        {"bad.zip", badZip, "Cannot extract \"game.gba\""},
        {"nested.zip", holder, "|bad.bz2\": the file is damaged"},
    };
    for (const bool chooser : {true, false}) {
        archiveMemberChooser = chooser ? chooseMember : nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeBytes(at(c.name), c.bytes);
            warnings.clear();
            std::string display, file;
            EXPECT_FALSE(
                openArchivedFile(at(c.name), display, file, "rom", romArchiveIgnoreList()));
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind("Error: ", 0), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find(at(c.name)), std::string::npos) << warnings[0];
            EXPECT_TRUE(privateFiles().empty());
        }
    }
}

// Without a member chooser (no window) an inner level with nothing to load fails once: the
// automatic choice of the outer level is no user's choice to offer again.
TEST_F(Archives, WithoutAChooserAFailingInnerLevelEndsTheOpen) {
    archiveMemberChooser = nullptr;
    writeArchive(at("empty.zip"), "zip", {});
    writeArchive(at("outer.zip"), "zip",
                 {{"a.zip", readFile(at("empty.zip"))}, {"b.zip", readFile(at("empty.zip"))}});
    std::string display, file;
    EXPECT_FALSE(openArchivedFile(at("outer.zip"), display, file, "rom", romArchiveIgnoreList()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Nothing to load!"), std::string::npos);
    EXPECT_TRUE(privateFiles().empty());
}

// A stream that holds itself again and again is followed only so deep.
TEST_F(Archives, NestingIsFollowedOnlySoDeep) {
    std::string bytes = "GB image";
    std::string name = "game.gb";
    for (int level = 0; level <= kMaxArchiveLevels; level++) {
        writeArchive(at(name + ".gz"), "gz", {{"data", bytes}});
        bytes = readFile(at(name + ".gz"));
        name += ".gz";
        if (level == kMaxArchiveLevels - 1) {
            std::string display, file;
            ASSERT_TRUE(openArchivedFile(at(name), display, file, "rom", romArchiveIgnoreList()));
            EXPECT_EQ(readFile(file), "GB image");
            deleteTempFilesOfTag("rom", "");
        }
    }
    std::string display, file;
    EXPECT_FALSE(openArchivedFile(at(name), display, file, "rom", romArchiveIgnoreList()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("nested more than 16 deep"), std::string::npos) << warnings[0];
    EXPECT_TRUE(privateFiles().empty());
}

// Archives with bytes flipped or cut away: the open always ends, gives the game's bytes or
// refuses with a message, and leaves no temporary file behind when it refuses.
TEST_F(Archives, MutatedArchivesOpenOrAreRefused) {
    archiveMemberChooser = nullptr;
    std::string game(3000, '\0');
    for (size_t i = 0; i < game.size(); i++)
        game[i] = char(i * 13 + i / 7);
    writeArchive(at("seed.gba.gz"), "gz", {{"data", game}});
    writeArchive(at("seed.gba.bz2"), "bz2", {{"data", game}});
    writeArchive(at("seed.zip"), "zip", {{"game.gba", game}});
    writeArchive(at("seed.7z"), "7z", {{"game.gba", game}});
    const char* seeds[] = {"seed.gba.gz", "seed.gba.bz2", "seed.zip", "seed.7z"};
    XorShiftRng<0, int> rng{0x2545F4914F6CDD1Dull};
    for (int round = 0; round < 400; round++) {
        const std::string seedName = seeds[round % 4];
        std::string bytes = readFile(at(seedName));
        if (rng.chance(25)) {
            bytes.resize(size_t(rng.below(int(bytes.size()))));
        } else {
            for (int flips = 1 + rng.below(3); flips > 0; flips--)
                bytes[size_t(rng.below(int(bytes.size())))] ^= char(1 + rng.below(255));
        }
        const std::string name = "m" + std::to_string(round) + "." + seedName;
        SCOPED_TRACE(name);
        writeBytes(at(name), bytes);
        warnings.clear();
        std::string display, file;
        if (openArchivedFile(at(name), display, file, "rom", romArchiveIgnoreList())) {
            // A flip in a part no check covers (a name, a time) still gives the game.
            if (isInPrivateTempFolder(file)) {
                EXPECT_TRUE(readFile(file) == game) << readFile(file).size() << " bytes";
            }
        } else {
            EXPECT_FALSE(warnings.empty());
        }
        deleteTempFilesOfTag("rom", "");
        EXPECT_TRUE(privateFiles().empty());
    }
}
