// Settings files built line by line for the config tests, written out by hand
// from the file layout rather than by the program's own writer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "ending/program_exit.h"
#include "screen/console.h"
#include "settings/setting_fields.h"
#include "settings/setting_print.h"
#include "settings/settings.h"
#include "shell/startup.h"
#include "support/harness.h"

namespace doduv {

// A failing comparison of records then shows the fields by name, as --print does.
inline void PrintTo(const Settings& s, std::ostream* os) {
    *os << '{';
    for (const SettingField& f : settingFields()) *os << ' ' << f.name << '=' << printValue(s, f);
    *os << " }";
}

}  // namespace doduv

namespace doduv::test {

// The 86 lines of a new file, without line ends.
inline std::vector<std::string> defaultLines() {
    std::vector<std::string> lines{"v1.05", "7", "13", "9", "11", "14", "14", "10", "12",
                                   "N",     "2", "1",  "0", "1",  "0",  "1",  "1",  "0"};
    for (int i = 0; i < 8; ++i) lines.push_back("99999");
    lines.push_back("");
    lines.push_back("13");
    for (int i = 2; i <= 30; ++i) {
        lines.push_back("");
        lines.push_back("0");
    }
    return lines;
}

// CR LF after every line, nothing after the last.
inline std::string fileOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Line n (1-based) replaced.
inline std::vector<std::string> withLine(std::vector<std::string> lines, int n, std::string text) {
    lines.at(size_t(n - 1)) = std::move(text);
    return lines;
}

// Start-up's load (the notice and its key included) and the quit prompt's save, through files.
inline void load(TestProgram& t, FileLayer& files = systemFiles()) {
    t.file.files = &files;
    loadSettings(t.program, t.file);
}
inline void save(TestProgram& t, FileLayer& files = systemFiles()) {
    saveConfig(t.file.configPath, t.file.asRead, t.program.settings, files);
}

template <typename F>
ProgramExit stopOf(F&& f) {
    try {
        f();
    } catch (const ProgramExit& e) {
        return e;
    }
    return ProgramExit{0, "(did not stop)"};
}

}  // namespace doduv::test
