// The writer's bytes held to the cheapest exact encoding, for every screen and key the
// benchmark measures: each case (bench/byte_budget.py cases) runs in-process with its keys
// played, the sample sizes and the colours R draws from fixed seeds, and the screen before
// each key goes through the real screen writer with xterm-256color's strings, as the
// session sends it; byte_budget.py check replays the bytes and fails any that cost more
// than 3% over the cheapest exact encoding. Bytes, not times: the same in every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_writer.h"
#include "shell/startup.h"
#include "support/harness.h"
#include "support/screen_recorder.h"
#include "support/skip.h"
#include "support/tmux_harness.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_entry.h"

namespace doduv::test {
namespace {

const std::string budgetScript = DODUV_SOURCE_DIR "/bench/byte_budget.py";

// The benchmark's key names as the console hands them to the program.
std::string consoleBytes(const std::string& name) {
    static const std::map<std::string, std::string> named = {
        {"up", key::up},       {"down", key::down},  {"left", key::left}, {"right", key::right},        {"f1", key::f1},
        {"enter", key::enter}, {"esc", key::escape}, {"space", " "},      {"backspace", key::backspace}};
    const auto it = named.find(name);
    if (it != named.end()) return it->second;
    if (name.size() != 1) throw std::invalid_argument("no console bytes for the key " + name);
    return name;
}

struct BudgetCase {
    std::string name;
    std::vector<std::string> keys, exitKeys;
};

std::vector<BudgetCase> budgetCases(const std::string& path) {
    std::vector<BudgetCase> cases;
    for (const std::string& line : linesOf(shell("PATH='" + path + "' python3 " + budgetScript + " cases"))) {
        const size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
        cases.push_back(
            {line.substr(0, tab), wordsOf(line.substr(tab + 1, second - tab - 1)), wordsOf(line.substr(second + 1))});
    }
    return cases;
}

TEST(ByteBudget, EveryScreenAndKeyWithinThreePercentOfTheCheapestExactEncoding) {
    const char* pathVar = std::getenv("PATH");
    const std::string path = pathVar ? pathVar : "/usr/bin:/bin";
    if (shell("PATH='" + path + "' command -v python3").empty()) DODUV_SKIP("python3 is not installed");
    const std::optional<TerminalEntry> entry = terminalEntryFor("xterm-256color");
    if (!entry) DODUV_SKIP("terminfo has no xterm-256color");
    const std::vector<BudgetCase> cases = budgetCases(path);
    ASSERT_GE(cases.size(), 20u) << "byte_budget.py gave no cases";

    TempDir dir;
    TempDir::write("VX.CFG", newFileConfig());
    const std::string out = dir.file("bytes");
    for (size_t n = 0; n < cases.size(); ++n) {
        const BudgetCase& c = cases[n];
        SCOPED_TRACE(c.name);
        std::string typed;
        std::vector<size_t> firstByte;  // of each key, in the bytes typed
        for (const std::string& k : c.keys) {
            firstByte.push_back(typed.size());
            typed += consoleBytes(k);
        }
        firstByte.push_back(typed.size());
        for (const std::string& k : c.exitKeys) typed += consoleBytes(k);
        TestProgram t(typed);
        ScreenRecorder recorder(t);
        // A seed of its own for each key read, as the clock gives each draw one: so a second
        // R draws other colours, and every run the same.
        uint32_t seed = 1;
        t.console().fixRandomSeed(seed);
        t.terminal.beforeKey = [&, record = t.terminal.beforeKey](const Console& screen) {
            record(screen);
            t.console().fixRandomSeed(++seed);
        };
        std::string message;
        ASSERT_EQ(runProgram(t.program, t.file, message), 0) << message;
        ASSERT_EQ(t.terminal.bells, 0);

        // The session's frame before each key read: one write per key, the first frame whole.
        ScreenWriter writer(entry->writer, true, entry->session.colors);
        writer.place(0, 0, screenWidth, screenHeight);
        const auto frameBefore = [&](size_t keyByte) {
            const Screenshot& s = recorder.beforeKey(keyByte);
            std::string bytes;
            // The line field's cursor, the only one the program shows, is the underline.
            writer.frame(s.cells, {s.cursorVisible, s.cursorX, s.cursorY, s.focusX, s.focusY, s.cursorVisible}, bytes);
            return bytes;
        };
        const std::string caseDir = out + "/" + std::to_string(n);
        std::filesystem::create_directories(caseDir);
        TempDir::write(caseDir + "/frame.bin", frameBefore(0));
        for (size_t k = 0; k < c.keys.size(); ++k)
            TempDir::write(caseDir + "/key" + std::to_string(k) + ".bin", frameBefore(firstByte[k + 1]));
    }
    const std::string verdict =
        shell("PATH='" + path + "' python3 " + budgetScript + " check " + out + " 2>&1; echo $?");
    EXPECT_TRUE(verdict.ends_with("\n0\n")) << verdict;
}

}  // namespace
}  // namespace doduv::test
