// The written form: the default file byte for byte, and records that go through
// a save and a load unchanged, out-of-domain values and odd bytes included.
#include "settings/config_writer.h"

#include <gtest/gtest.h>

#include "settings/config_reader.h"
#include "support/config_fixture.h"

namespace doduv::test {
namespace {

TEST(ConfigWriter, NewFileIsThe271BytesOfTheLayout) {
    const std::string expected = fileOf(defaultLines());
    ASSERT_EQ(expected.size(), 271u);
    EXPECT_EQ(newFileConfig(), expected);
    // The last line ends with CR LF and nothing follows.
    EXPECT_EQ(newFileConfig().substr(266), "\r\n0\r\n");
}

TEST(ConfigWriter, SavedRecordHasDirOnLine27) {
    EXPECT_EQ(formatConfig(Settings{}), fileOf(withLine(defaultLines(), 27, "<DIR>")));
}

TEST(ConfigWriter, FieldsGoToTheirLines) {
    Settings s;
    s.reservedColor = -32768, s.pauseColor = 32767, s.borderColor = -5, s.normalColor = 0, s.highlightColor = 20;
    s.sortKey = 'D', s.dirFormat = '6';
    s.screenPausing = false, s.screenClearing = true, s.separateDirs = false, s.sortDescending = true;
    s.showHidden = false, s.directWrites = false, s.snowChecking = true;
    s.entry(2) = {"EXE", 31};
    s.entry(30) = {std::string("\0Z", 2), -1};
    auto lines = defaultLines();
    const std::pair<int, std::string> changed[] = {
        {2, "-32768"}, {3, "32767"}, {4, "-5"},     {5, "0"},    {6, "20"},  {10, "D"},
        {11, "6"},     {12, "0"},    {13, "1"},     {14, "0"},   {15, "1"},  {16, "0"},
        {17, "0"},     {18, "1"},    {27, "<DIR>"}, {29, "EXE"}, {30, "31"}, {85, std::string("\0Z", 2)},
        {86, "-1"}};
    for (const auto& [n, text] : changed) lines = withLine(lines, n, text);
    EXPECT_EQ(formatConfig(s), fileOf(lines));
}

TEST(ConfigWriter, OddRecordsRoundTrip) {
    Settings s;
    s.reservedColor = -31073, s.borderColor = 0, s.timeColor = -1;
    s.sortKey = 26, s.dirFormat = 13;  // as an empty file and an empty line leave them
    s.entry(2) = {std::string("\0\0\0\0\0", 5), 99};
    s.entry(3) = {"\xB3\xC4\xFF", -200};
    s.entry(30) = {"", 17};
    const std::string saved = formatConfig(s);
    EXPECT_EQ(parseConfig(saved, "VX.CFG"), s);
}

TEST(ConfigWriter, LoadThenSaveOfASavedFileGivesIdenticalBytes) {
    // 99999 becomes -31073 on the first load and stays so from then on.
    auto lines = withLine(withLine(withLine(defaultLines(), 4, "99999"), 27, "JUNK"), 30, "$1F");
    const std::string once = formatConfig(parseConfig(fileOf(lines), "VX.CFG"));
    EXPECT_EQ(once, fileOf(withLine(withLine(withLine(lines, 4, "-31073"), 27, "<DIR>"), 30, "31")));
    EXPECT_EQ(formatConfig(parseConfig(once, "VX.CFG")), once);
}

}  // namespace
}  // namespace doduv::test
