// Settings-command fuzz target: the input, split at NUL bytes, is a command line. Any
// arguments parse or give a one-line usage error; --set's pairs are applied to the
// default record and to one holding values no editor makes, as the editors make values and
// as --force takes them. A refusal is one line and changes nothing; what is accepted reads
// back from the file as set, prints as ASCII lines, keeps every value in its editor's
// domain where the record had it there, and --print applied back gives the record.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_line.h"
#include "fuzz/fuzz_support.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_fields.h"
#include "settings/setting_parse.h"
#include "settings/setting_print.h"

using namespace doduv;
using doduv::fuzz::require;

namespace {

Settings outOfDomain() {
    Settings s;
    s.borderColor = 0;
    s.sortKey = 'X';
    s.entry(2) = {std::string("E\0X", 3), 20};
    s.entry(3) = {"", 7};
    return s;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void trySet(const Settings& before, const std::vector<std::string>& pairs, ValueRange range) {
    Settings s = before;
    const Checked<bool> changed = setSettings(s, pairs, range);
    if (!changed) {
        require(changed.reason().find('\n') == std::string::npos, "a refusal is more than one line");
        require(s == before, "a refused set changed the record");
        return;
    }
    require(*changed == !(s == before), "set says changed when it did not, or the other way");
    require(s.entry(1).ext == dirEntryText, "entry 1's text is not <DIR> after a set");
    for (const ExtColorEntry& e : s.extColors) require(e.ext.size() <= 5, "an extension longer than 5 bytes");
    const std::string printed = printSettings(s);
    for (char c : printed) require(uint8_t(c) < 127 && (uint8_t(c) >= 32 || c == '\n'), "print is not ASCII lines");
    require(parseConfig(formatConfig(s), "fuzz") == s, "set made a record the file does not give back");
    if (range == ValueRange::anyFile) {
        // The copy of a whole file: print applied with --force to any record gives this one.
        Settings again = outOfDomain();
        require(bool(setSettings(again, linesOf(printed), range)) && again == s, "--force refuses what print wrote");
        return;
    }
    if (!checkSettings(before).empty()) return;
    require(checkSettings(s).empty(), "set accepted a value no editor makes");
    Settings again;
    require(bool(setSettings(again, linesOf(printed))), "set refuses what print wrote");
    require(again == s && formatConfig(again) == formatConfig(s), "print applied with set gives another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t start = 0;;) {
        const size_t end = input.find('\0', start);
        args.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    UsageError error;
    const std::optional<CommandLine> c = parseCommandLine(args, error);
    if (!c) {
        require(!error.problem.empty(), "a usage error without a report");
        return 0;
    }
    require(c->mode != Mode::set || !c->pairs.empty(), "--set accepted without a pair");
    require(!c->json || c->mode == Mode::print || (c->mode == Mode::set && (c->diff || c->dryRun)),
            "--json accepted without --print, --diff or --dry-run");
    if (c->mode == Mode::set) {
        for (const std::string& p : c->pairs) require(p.find('=') != std::string::npos, "a pair without '='");
        for (const ValueRange range : {ValueRange::editors, ValueRange::anyFile}) {
            trySet(Settings{}, c->pairs, range);
            trySet(outOfDomain(), c->pairs, range);
        }
    }
    if (c->mode == Mode::get)
        if (const SettingField* f = findSettingField(c->name)) printValue(outOfDomain(), *f);
    return 0;
}
