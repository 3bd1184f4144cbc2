// Reader fuzz target: any bytes as VX.CFG, read by the line end a file of them is read
// by, either fill a record or stop with 106, and a record read, written (CR LF) and read
// again is the same record in the same bytes, with no LF alone but in a value; its print
// applied with --force's values to the default record gives the same record (the copy
// of a whole file).
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ending/program_exit.h"
#include "fuzz/fuzz_support.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_parse.h"
#include "settings/setting_print.h"
#include "settings/setting_table.h"

using namespace doduv;
using doduv::fuzz::require;

namespace {

// Whether a value the writer writes as held carries a LF.
bool holdsLineFeed(const Settings& s) {
    bool held = false;
    for (const SettingRow& r : settingRows)
        held = held || (r.kind == SettingKind::character && characterIn(s, r) == '\n');
    for (const ExtColorEntry& e : s.extColors) held = held || e.ext.find('\n') != std::string::npos;
    return held;
}

Settings readBack(std::string_view bytes, const Settings& record) {
    try {
        LineEnd found = LineEnd::lf;
        const Settings s = parseConfig(bytes, fuzz::configName, LineEnd::crLf, &found);
        require(found == LineEnd::crLf || holdsLineFeed(record), "the writer left a LF alone outside any value");
        return s;
    } catch (const ProgramExit&) {
        require(false, "a file the writer made does not read back");
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Settings first;
    LineEndScan scan;  // as a file is read: by its LFs when it holds no CR
    scan.add(bytes);
    try {
        first = parseConfig(bytes, fuzz::configName, scan.lineEnd());
    } catch (const ProgramExit& e) {
        require(e.code == malformedNumber, "the reader stopped with a code other than 106");
        require(e.message.find("106") != std::string::npos, "the report of a malformed number lacks its code");
        require(e.message.find('\n') == std::string::npos, "the report is more than one line");
        return 0;
    }
    require(first.entry(1).ext == dirEntryText, "entry 1's text is not <DIR> after a read");
    for (const ExtColorEntry& e : first.extColors) require(e.ext.size() <= 5, "an extension longer than 5 bytes");

    const std::string written = formatConfig(first);
    require(written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0,
            "the written file does not end with its last line end");
    const Settings second = readBack(written, first);
    require(second == first, "read, written and read again gives another record");
    require(formatConfig(second) == written, "writing the same record twice gives other bytes");

    std::vector<std::string> pairs;
    std::istringstream printed(printSettings(first));
    for (std::string line; std::getline(printed, line);) pairs.push_back(line);
    Settings copy;
    const Checked<bool> copied = setSettings(copy, pairs, ValueRange::anyFile);
    require(bool(copied), "--force refuses a value print gave of a file the reader takes");
    require(copy == first, "print applied with --force gives another record");
    return 0;
}
