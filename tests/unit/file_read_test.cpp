// readConfigFile on real files: the line end a file is read by (LF only where it holds
// no CR), the 1 MiB bound counted in the bytes really read, what the save then finds
// still there, and links another user planted in a shared directory, judged step by step.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "config/config_file.h"
#include "config/read.h"
#include "ending/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "storage/planted_link.h"
#include "storage/save.h"
#include "support/config_fixture.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

// The real calls, counting the bytes read; lstat reports the owners a test gives by inode,
// so that links of other users can be had without root.
class WatchedFiles : public FileLayer {
   public:
    uint64_t bytesRead = 0;
    std::map<ino_t, uid_t> owners;

    ssize_t read(int fd, void* buf, size_t count) override {
        const ssize_t n = FileLayer::read(fd, buf, count);
        if (n > 0) bytesRead += uint64_t(n);
        return n;
    }
    int lstat(const char* path, struct stat* st) override {
        const int r = FileLayer::lstat(path, st);
        if (r == 0 && owners.count(st->st_ino)) st->st_uid = owners.at(st->st_ino);
        return r;
    }
    void own(const std::string& path, uid_t owner) {
        struct stat st {};
        ASSERT_EQ(FileLayer::lstat(path.c_str(), &st), 0) << path;
        owners[st.st_ino] = owner;
    }
};

std::string lfFileOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Values unlike those at the end of data, entry 2 among them, so a file read as zeros shows.
std::vector<std::string> someLines() {
    return withLine(withLine(withLine(defaultLines(), 4, "3"), 29, "EXE"), 30, "12");
}

const std::string tooLarge =
    ": cannot read it: File too large: neither line 86 nor the end of the file comes within its first 1 MiB "
    "(error 27)";

TEST(FileRead, LineEndIsLfOnlyWhereTheFileHoldsNoCr) {
    const std::string crLf = fileOf(someLines()), lf = lfFileOf(someLines());
    const Settings wanted = parseConfig(crLf, "VX.CFG");
    ASSERT_NE(wanted, parseConfig(lf, "VX.CFG"));  // as the lister reads it, the LF file is all zeros
    struct Case {
        const char* what;
        std::string bytes;
        LineEnd lineEnd;
    };
    const std::string beyondFirstPiece(40000, 'x');  // more than one read's worth after line 86
    const Case cases[] = {
        {"CR LF", crLf, LineEnd::crLf},
        {"LF only", lf, LineEnd::lf},
        {"LF only, the last line without one", lf.substr(0, lf.size() - 1), LineEnd::lf},
        {"LF only, long after line 86", lf + beyondFirstPiece, LineEnd::lf},
        // A CR makes the file read by its CRs, and the LFs alone it then meets make it mixed.
        {"one line ending in CR LF", lfFileOf(withLine(someLines(), 30, "12\r")), LineEnd::mixed},
        {"CR LF but the last line", crLf.substr(0, crLf.size() - 2) + "\n", LineEnd::mixed},
        {"one CR far beyond the first read", lf + beyondFirstPiece + "\r", LineEnd::mixed},
        {"no line end at all", "v1.05", LineEnd::crLf},
        {"empty", "", LineEnd::crLf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir::write("VX.CFG", c.bytes);
        WatchedFiles files;
        const ConfigRead read = readConfigFile("VX.CFG", files);
        EXPECT_EQ(read.lineEnd, c.lineEnd);
        // LF files give the record their CR LF form gives; every other file reads as the lister reads it.
        EXPECT_EQ(read.settings, c.lineEnd == LineEnd::lf ? wanted : parseConfig(c.bytes, "VX.CFG"));
        // A file that fits in one read is read once.
        if (c.bytes.size() < 16384) {
            EXPECT_EQ(files.bytesRead, c.bytes.size());
        }
    }
}

TEST(FileRead, MalformedNumberInAnLfFileNamesItsLine) {
    TempDir dir;
    TempDir::write("VX.CFG", lfFileOf(withLine(withLine(someLines(), 3, ""), 40, "7x")));
    const ProgramExit e = stopOf([] { readConfigFile("VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, malformedNumber);
    // Line 3 empty: every number after it is read a line further down, and line 10's N is one.
    EXPECT_EQ(e.message, "doduv: VX.CFG: line 10: invalid number \"N\" (error 106)");
}

// The save checks the bytes the reader consumed; for an LF file read twice (once to look
// for a CR, once to read it) they must still be the file's own.
TEST(FileRead, LfFileSavesAsCrLfAndAChangeSinceTheReadIsStillSeen) {
    for (const std::string& tail : {std::string(), std::string(40000, 'x')}) {
        SCOPED_TRACE(tail.size());
        TempDir dir;
        const std::string lf = lfFileOf(someLines()) + tail;
        TempDir::write("VX.CFG", lf);
        ConfigRead read = readConfigFile("VX.CFG", systemFiles());
        read.settings.sortKey = 'E';
        saveFile("VX.CFG", read.asRead, formatConfig(read.settings), systemFiles());
        EXPECT_EQ(TempDir::read("VX.CFG"), fileOf(withLine(withLine(someLines(), 10, "E"), 27, "<DIR>")));

        TempDir::write("VX.CFG", lf);
        read = readConfigFile("VX.CFG", systemFiles());
        TempDir::write("VX.CFG", lfFileOf(withLine(someLines(), 4, "5")) + tail);  // same size, line 4 differs
        const ProgramExit e =
            stopOf([&] { saveFile("VX.CFG", read.asRead, formatConfig(read.settings), systemFiles()); });
        EXPECT_EQ(e.code, fileChangedSinceRead) << e.message;
    }
}

TEST(FileRead, ReadingStopsAtLine86OrAfterOneMiB) {
    const uint64_t mib = readLimit;
    ASSERT_EQ(mib, 1u << 20);
    const std::string crLf = fileOf(someLines()), lf = lfFileOf(someLines());
    const std::vector<std::string> lines = someLines(), first28(lines.begin(), lines.begin() + 28);
    // Line 27 padded so that line 86's CR LF are the last two bytes of the first MiB.
    std::string padded = fileOf(withLine(someLines(), 27, ""));
    padded = fileOf(withLine(someLines(), 27, std::string(mib - padded.size(), 'A')));
    ASSERT_EQ(padded.size(), mib);
    struct Case {
        const char* what;
        std::string head;
        off_t size;         // the file's size: head, then zeros
        bool refused;       // else the record of someLines() or, for a cut file, its first values
        uint64_t mostRead;  // bytes read at most
    };
    const Case cases[] = {
        {"86 lines, then 1 GiB of zeros", crLf, off_t(1) << 30, false, 16384},
        {"86 LF lines, then 1 GiB of zeros", lf, off_t(1) << 30, false, mib + 16384},
        {"line 86 ends as the first MiB does, more follows", padded + "junk", off_t(padded.size() + 4), false, mib},
        {"1 TiB of zeros", "", off_t(1) << 40, true, 2 * mib + 1},
        {"one LF, then 1 TiB of zeros", "v1.05\n", off_t(1) << 40, true, 2 * mib + 1},
        {"28 lines, then zeros to the end of the first MiB", fileOf(first28), off_t(mib), false, mib + 1},
        {"28 lines, then zeros one byte beyond it", fileOf(first28), off_t(mib + 1), true, mib + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(writeSparse("VX.CFG", c.head, c.size));
        WatchedFiles files;
        const ProgramExit e = stopOf([&] {
            const Settings s = readConfigFile("VX.CFG", files).settings;
            // A file cut at line 29 keeps what its first 28 lines hold: no zero there, entry 1 <DIR>.
            EXPECT_EQ(s.borderColor, 3);
            EXPECT_EQ(s.entry(1).color, 13);
        });
        if (c.refused) {
            EXPECT_EQ(e.code, EFBIG);
            EXPECT_EQ(e.message, "doduv: VX.CFG" + tooLarge);
        } else {
            EXPECT_EQ(e.code, 0) << e.message;
        }
        EXPECT_LE(files.bytesRead, c.mostRead);
    }
}

// A scratch directory holding the victim's file real/VX.CFG and shared/, sticky and
// writable by all, owned (as lstat reports it) by another user.
class PlantedLinks : public ::testing::Test {
   protected:
    static constexpr uid_t planter = 1, dirOwner = 65534;
    static uid_t me() { return geteuid(); }
    void SetUp() override {
        std::filesystem::create_directory("real");
        TempDir::write("real/VX.CFG", fileOf(someLines()));
        std::filesystem::create_directory("shared");
        ASSERT_EQ(chmod("shared", 01777), 0);
        files.own("shared", dirOwner);
    }
    // A link at path to target, owned by owner.
    void plant(const std::string& path, const std::string& target, uid_t owner) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
        files.own(path, owner);
    }
    TempDir dir;
    WatchedFiles files;
    const Settings theirs = parseConfig(fileOf(someLines()), "VX.CFG");
};

TEST_F(PlantedLinks, EveryLinkOnTheWayIsJudgedInTheDirectoryItSitsIn) {
    const uid_t me = PlantedLinks::me();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string path;
        std::string refusedLink;  // empty: followed
        std::string inDirectory = "shared";
    };
    const Case cases[] = {
        {"planted as the file", [&] { plant("shared/VX.CFG", "../real/VX.CFG", planter); }, "shared/VX.CFG",
         "shared/VX.CFG"},
        {"the user's own", [&] { plant("shared/VX.CFG", "../real/VX.CFG", me); }, "shared/VX.CFG", ""},
        {"the directory owner's", [&] { plant("shared/VX.CFG", "../real/VX.CFG", dirOwner); }, "shared/VX.CFG", ""},
        {"sticky, but not writable by all",
         [&] {
             chmod("shared", 01775);
             plant("shared/VX.CFG", "../real/VX.CFG", planter);
         },
         "shared/VX.CFG", ""},
        {"writable by all, but not sticky",
         [&] {
             chmod("shared", 0777);
             plant("shared/VX.CFG", "../real/VX.CFG", planter);
         },
         "shared/VX.CFG", ""},
        {"planted as a directory on the way", [&] { plant("shared/d", "../real", planter); }, "shared/d/VX.CFG",
         "shared/d"},
        {"the whole path absolute", [&] { plant("shared/VX.CFG", dir.file("real/VX.CFG"), planter); },
         dir.file("shared/VX.CFG"), dir.file("shared/VX.CFG"), dir.file("shared")},
        {"the user's link leading into a planted one",
         [&] {
             plant("mine", "shared", me);
             plant("shared/VX.CFG", "../real/VX.CFG", planter);
         },
         "mine/VX.CFG", "shared/VX.CFG"},
        {"the user's link whose target goes up and back into a planted one",
         [&] {
             plant("shared/a", "../shared/b", me);
             plant("shared/b", "../real/VX.CFG", planter);
         },
         "shared/a", "shared/../shared/b", "shared/../shared"},
        {"an absolute link into the shared directory",
         [&] {
             plant("mine", dir.file("shared"), me);
             plant("shared/VX.CFG", "../real/VX.CFG", planter);
         },
         "mine/VX.CFG", dir.file("shared/VX.CFG"), dir.file("shared")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("shared");
        std::filesystem::remove("mine");
        files.owners.clear();  // inodes are used again
        files.bytesRead = 0;
        SetUp();
        c.setUp();
        const ProgramExit e = stopOf([&] { EXPECT_EQ(readConfigFile(c.path, files).settings, theirs); });
        if (c.refusedLink.empty()) {
            EXPECT_EQ(e.code, 0) << e.message;
            continue;
        }
        EXPECT_EQ(e.code, EACCES);
        EXPECT_EQ(e.message, "doduv: " + c.path + ": will not follow " + c.refusedLink +
                                 ": a link of another user (uid 1) in the sticky, world-writable directory " +
                                 c.inDirectory + " (error 13)");
        EXPECT_EQ(files.bytesRead, 0u);
    }
}

TEST_F(PlantedLinks, LoopsAndDanglingLinksAreLeftToTheOpen) {
    plant("shared/VX.CFG", "VX.CFG", me());
    EXPECT_FALSE(plantedLinkOn("shared/VX.CFG", files).has_value());
    ProgramExit e = stopOf([&] { readConfigFile("shared/VX.CFG", files); });
    EXPECT_EQ(e.code, ELOOP) << e.message;
    plant("shared/gone", "../real/none", planter);
    e = stopOf([&] { readConfigFile("shared/gone", files); });
    EXPECT_EQ(e.code, EACCES) << "a dangling planted link is refused as any other: " << e.message;
}

// The save judges the links again: a directory made shared after the load refuses them.
TEST_F(PlantedLinks, SaveIsRefusedWithTheChangesInARescueCopy) {
    ASSERT_EQ(chmod("shared", 0777), 0);
    plant("shared/VX.CFG", "../real/VX.CFG", planter);
    ConfigRead read = readConfigFile("shared/VX.CFG", files);
    ASSERT_EQ(chmod("shared", 01777), 0);
    read.settings.borderColor = 1;
    const ProgramExit e = stopOf([&] { saveFile("shared/VX.CFG", read.asRead, formatConfig(read.settings), files); });
    EXPECT_EQ(e.code, EACCES);
    const std::string start =
        "doduv: shared/VX.CFG: will not follow shared/VX.CFG: a link of another user (uid 1) in "
        "the sticky, world-writable directory shared; it is unchanged; your changes are in ";
    ASSERT_EQ(e.message.rfind(start, 0), 0u) << e.message;
    const std::string rescue = e.message.substr(start.size(), e.message.rfind(" (error 13)") - start.size());
    EXPECT_EQ(TempDir::read(rescue), formatConfig(read.settings));
    EXPECT_EQ(TempDir::read("real/VX.CFG"), fileOf(someLines()));
}

}  // namespace
}  // namespace doduv::test
