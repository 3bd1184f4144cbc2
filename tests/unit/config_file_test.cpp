// loadConfig and saveConfig end to end on real files in a scratch directory: where the
// file is found and saved again, what a failure of either ends with, and reports that
// stay one line whatever bytes the path holds.
#include "config/config_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/report_escaping.h"
#include "config/read.h"
#include "ending/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

// Runs loadConfig and saveConfig against real directories, so that the search, the bytes written
// and the wording of failures are checked together. Each test makes a TempDir first, because the
// relative names it then uses, such as VX.CFG, resolve inside it. Load leaves the path it found in
// configPath, and save goes back to that path. A failure ends in a ProgramExit, which stopOf
// catches and hands back for its code and message to be compared.
class ConfigFile : public StorageScratch {};

TEST_F(ConfigFile, PathDirectoryFileIsReadAndSavedBackUnderItsWholePath) {
    TempDir dir;
    std::string deep = dir.path();
    // Each round adds 55 characters, 220 in all. The directory is made inside the loop because
    // mkdir creates one level at a time.
    for (int i = 0; i < 4; ++i) {
        deep += "/a-directory-name-long-enough-to-pass-eighty-characters";
        mkdir(deep.c_str(), 0755);
    }
    mkdir(dir.file("empty").c_str(), 0755);
    // The directory without a VX.CFG comes first, so the search has to pass over it to reach the
    // deep one.
    setenv("PATH", (dir.file("empty") + ":" + deep).c_str(), 1);
    TempDir::write(deep + "/VX.CFG", fileOf(withLine(defaultLines(), 4, "3")));

    TestProgram t;
    load(t);
    EXPECT_EQ(t.file.configPath, deep + "/VX.CFG");
    EXPECT_EQ(t.program.settings.borderColor, 3);
    EXPECT_EQ(t.program.settings.entry(1).ext, "<DIR>");
    // No key was waited for: the notice that takes one belongs to a start where no file was found.
    EXPECT_EQ(t.terminal.reads, 0);

    t.program.settings.borderColor = 5;
    save(t);
    EXPECT_EQ(TempDir::read(deep + "/VX.CFG"), fileOf(withLine(withLine(defaultLines(), 4, "5"), 27, "<DIR>")));
    // The save may leave no working or rescue file beside the saved one.
    EXPECT_EQ(nameSet(deep), Names({"VX.CFG"}));
    EXPECT_EQ(nameSet(dir.path()), Names({"a-directory-name-long-enough-to-pass-eighty-characters", "empty"}));
}

TEST_F(ConfigFile, CurrentDirectoryFileWinsAndIsTheOneSaved) {
    TempDir dir;
    mkdir(dir.file("bin").c_str(), 0755);
    setenv("PATH", dir.file("bin").c_str(), 1);
    const std::string onPath = fileOf(withLine(defaultLines(), 4, "2"));
    TempDir::write(dir.file("bin/VX.CFG"), onPath);
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(defaultLines(), 4, "1")));

    TestProgram t;
    load(t);
    EXPECT_EQ(t.file.configPath, "VX.CFG");
    EXPECT_EQ(t.program.settings.borderColor, 1);
    t.program.settings.sortKey = 'E';
    save(t);
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")),
              fileOf(withLine(withLine(withLine(defaultLines(), 4, "1"), 10, "E"), 27, "<DIR>")));
    EXPECT_EQ(TempDir::read(dir.file("bin/VX.CFG")), onPath);
}

TEST_F(ConfigFile, LoadSetsTheConsoleSwitches) {
    TempDir dir;
    // Both values are the opposite of a new file's, so switches left at those defaults would fail
    // here.
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(withLine(defaultLines(), 17, "0"), 18, "1")));
    TestProgram t;
    load(t);
    EXPECT_FALSE(t.console().switches().directWrites);
    EXPECT_TRUE(t.console().switches().snowChecking);
}

TEST_F(ConfigFile, RealFailuresEndWithTheirErrno) {
    TempDir dir;
    TempDir::write(dir.file("plain"), "not a directory");
    TestProgram t;
    t.file.configPath = "plain/VX.CFG";
    ProgramExit e = stopOf([&] { save(t); });
    EXPECT_EQ(e.code, ENOTDIR);
    // rfind with position 0 yields 0 just when the message starts with this text; the end of the
    // rescue file's name is left open.
    EXPECT_EQ(e.message.rfind("doduv: plain/VX.CFG: cannot look at it: Not a directory; it is unchanged; your changes "
                              "are in " +
                                  tmp_ + "/VX.CFG.unsaved-",
                              0),
              0u)
        << e.message;
    EXPECT_EQ(TempDir::read(dir.file("plain")), "not a directory");

    e = stopOf([&] { readConfigFile("plain/VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_EQ(e.message, "doduv: plain/VX.CFG: cannot open it: " + errorTail(ENOTDIR));

    // Anything but a regular file is refused once opened, without a read that could block.
    ASSERT_EQ(symlink("/dev/null", "VX.CFG"), 0);
    // Called directly because the path search passes over a link to a device and would never hand
    // this one on.
    e = stopOf([&] { readConfigFile("VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, EINVAL);
    EXPECT_EQ(e.message, "doduv: VX.CFG: cannot read it: it is a character device, not a regular file (error 22)");
}

TEST_F(ConfigFile, ReportsAreOneLineWithControlBytesAndBadUtf8Escaped) {
    TempDir dir;
    const std::string odd = "new\nline \x1b[31mred \xff \xc2\x9b é";
    mkdir(odd.c_str(), 0755);
    setenv("PATH", odd.c_str(), 1);
    TempDir::write(odd + "/VX.CFG", oldFile);
    TestProgram t;
    load(t);
    // One byte appended after the load is enough for save to refuse to overwrite the file.
    std::ofstream(odd + "/VX.CFG", std::ios::app) << "x";
    ProgramExit e = stopOf([&] { save(t); });
    const std::string shown = "new\\nline \\x1b[31mred \\xff \\xc2\\x9b é";
    EXPECT_EQ(e.message.rfind("doduv: " + shown + "/VX.CFG: changed since it was read", 0), 0u) << e.message;
    EXPECT_NE(e.message.find("; your changes are in " + shown + "/VX.CFG.unsaved-"), std::string::npos) << e.message;
    // The cast matters where char is signed: bytes such as those of é would be negative and count
    // as below 0x20.
    EXPECT_EQ(std::count_if(e.message.begin(), e.message.end(), [](char c) { return uint8_t(c) < 0x20; }), 0);

    unsetenv("PATH");
    TempDir::write("VX.CFG", fileOf(withLine(defaultLines(), 4, "12\x7f\x80\xe2\x82")));
    e = stopOf([&] { load(t); });
    EXPECT_EQ(e.message, "doduv: VX.CFG: line 4: invalid number \"12\\x7f\\x80\\xe2\\x82\" (error 106)");

    // Well-formed UTF-8 stays as it is, while each byte of a malformed sequence is escaped
    // separately. The last row gives its length, 4, because a plain literal would end at the NUL.
    const struct {
        std::string raw, shown;
    } texts[] = {
        {"tab\there\r", "tab\\there\\r"},
        {"\xe2\x82\xac euro, \xf0\x9f\x98\x80 face", "\xe2\x82\xac euro, \xf0\x9f\x98\x80 face"},
        {"\xc0\xaf overlong, \xed\xa0\x80 surrogate", "\\xc0\\xaf overlong, \\xed\\xa0\\x80 surrogate"},
        {"\xf5\x80\x80\x80 beyond, \x7f", "\\xf5\\x80\\x80\\x80 beyond, \\x7f"},
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const auto& text : texts) EXPECT_EQ(escapedForReport(text.raw), text.shown);
}

}  // namespace
}  // namespace doduv::test
