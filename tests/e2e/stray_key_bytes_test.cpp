// Bytes a terminal may send that make no character (0xFF, a Latin-1 0xE9, a UTF-8 lead
// byte cut short), and a report that is no key (xterm's device attributes, longer than any
// key's sequence), must be dropped wherever they come, and the keys after them act: an
// edit made between them is saved on Y. A fuzz of random bytes through a pseudo-terminal,
// each burst followed by an arrow that must still move the bar; outside a UTF-8 locale
// the locale's own character set decides (é typed in Latin-1 is code page 437's é).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/pty_driver.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

int menuBarRow(const Capture& c) {
    for (int row : {10, 12, 14, 16})
        if (c.at(30, row).bg == 7) return row;
    return 0;
}

std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct StrayCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

class StrayBytes : public TerminalRun, public ::testing::WithParamInterface<StrayCase> {};

// Before every key of an edit: at the menu, in the defaults editor, at the quit prompt.
TEST_P(StrayBytes, KeysAfterThemActAndTheEditIsSaved) {
    const std::string stray = GetParam().bytes;
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    auto expectAfter = [&](const std::string& key, const std::function<bool(const Capture&)>& shown, const char* what) {
        tmux_->send(stray + key);
        EXPECT_TRUE(waitUntil([&] { return shown(tmux_->capture()); }, 3000ms)) << what << "\n" << tmux_->capture().raw;
    };
    expectAfter(
        "\x1b[B", [](const Capture& c) { return menuBarRow(c) == 12; }, "Down at the menu");
    expectAfter(
        "\x1b[A", [](const Capture& c) { return menuBarRow(c) == 10; }, "Up at the menu");
    expectAfter(
        "\r", [](const Capture& c) { return c.text(31, 6, 19) == "VX Default Settings"; }, "Enter");
    const std::string before = tmux_->capture().text(47, 9, 14);
    expectAfter(
        "\x1b[C", [&](const Capture& c) { return c.text(47, 9, 14) != before; }, "Right in the editor");
    expectAfter("\x1b", menuShown, "Escape in the editor");
    expectAfter("q", quitPromptShown, "Q at the menu");
    expectAfter(
        "y", [&](const Capture&) { return exists("status") && !slurp(file("status")).empty(); }, "Y");
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    std::vector<std::string> was = linesOf(defaultConfig());
    was[26] = "<DIR>\r";  // entry 1's text, which every save writes
    const std::vector<std::string> now = linesOf(slurp(file("VX.CFG")));
    ASSERT_EQ(now.size(), 86u);
    int changed = 0;
    for (size_t i = 0; i < now.size(); ++i) changed += now[i] != was[i];
    EXPECT_EQ(changed, 1) << "the one setting stepped, and nothing else";
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Bytes, StrayBytes,
                         ::testing::Values(StrayCase{"byteFF", "\xff"}, StrayCase{"latin1E9", "\xe9"},
                                           StrayCase{"loneLeadC3", "\xc3"}, StrayCase{"cutThreeByteE296", "\xe2\x96"},
                                           StrayCase{"overlongC0AF", "\xc0\xaf"},
                                           StrayCase{"xtermDeviceReport", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// ---- random bytes through a pseudo-terminal ----

TEST(KeyByteFuzz, DownAfterAnyBurstOfBytesStillMovesTheBar) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), defaultConfig());
    PtyRun run(dir.path(), PtyRun::usualEnvironment());
    auto barOn = [](int row) { return [row](const TerminalModel& m) { return m.at(row - 1, 29).bg == 7; }; };
    ASSERT_TRUE(run.readUntil(barOn(10))) << "no menu";
    // Any byte from 0x80 up, and the plain keys that do nothing at the menu (Ctrl-C and
    // Ctrl-Z among them): no sequence of them may act, or keep the arrow from acting.
    const std::string inert = std::string("abxz 13579\t\x03\x1a") + '\0';
    std::mt19937 rng(20240613);
    int row = 10;
    for (int round = 0; round < 150; ++round) {
        std::string burst;
        const int length = 1 + int(rng() % 24);
        for (int i = 0; i < length; ++i)
            burst += rng() % 4 == 0 ? inert[rng() % inert.size()] : char(0x80 + rng() % 0x80);
        // Down, as the arrow's two encodings and as the two plain keys that also mean it.
        const char* downs[] = {"\x1b[B", "\x1bOB", "2", "p"};
        run.send(burst + downs[round % 4]);
        row = row == 16 ? 10 : row + 2;
        std::string shown;
        for (char b : burst) shown += " " + std::to_string(int(uint8_t(b)));
        ASSERT_TRUE(run.readUntil(barOn(row), 3000ms)) << "round " << round << ": Down after" << shown;
    }
    EXPECT_TRUE(run.quitWithoutSaving());
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), defaultConfig());
}

// ---- a Latin-1 locale ----

using Latin1Locale = TerminalRun;

TEST_F(Latin1Locale, ByteIsTheLocalesCharacterInAnExtension) {
    if (shell("command -v localedef").empty() || !std::filesystem::exists("/usr/share/i18n/locales/en_US"))
        DODUV_SKIP("localedef or the locale sources are missing");
    const std::string locales = (dir_ / "locales").string();
    std::filesystem::create_directories(locales);
    shell("localedef --no-archive -i en_US -f ISO-8859-1 " + locales + "/en_US.ISO-8859-1 2>&1");
    ASSERT_TRUE(std::filesystem::exists(locales + "/en_US.ISO-8859-1/LC_CTYPE")) << "localedef made no locale";
    tmux_->start(
        paneScript("export TERM=xterm-256color LOCPATH=" + locales + " LC_ALL=en_US.ISO-8859-1 LANG=en_US.ISO-8859-1"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\x1b[B\x1b[B\r");  // Filename Colors
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Extensions And Colors") != std::string::npos; }));
    tmux_->send("\x1b[C\r");  // the second entry
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Enter New Extension") != std::string::npos; }));
    tmux_->send("\xe9x\r");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Select Color") != std::string::npos; }));
    tmux_->send("\r\x1b");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(36, 8, 9) == "Main Menu"; }));
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    const std::vector<std::string> lines = linesOf(slurp(file("VX.CFG")));
    ASSERT_EQ(lines.size(), 86u);
    EXPECT_EQ(lines[28].substr(0, 2), "\x82X") << "e acute is byte 130 of code page 437";
}

}  // namespace
}  // namespace doduv
