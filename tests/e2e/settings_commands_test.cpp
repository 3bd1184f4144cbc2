// --print, --get, --set and --check through the real binary, with no terminal: each
// name and kind of value set and read back, the file's bytes after each, the refusals
// that write nothing, the exact round trip of --print through --set, JSON read back
// by Python, values no editor makes, and which file each mode reads, writes or creates.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/report_escaping.h"
#include "ending/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_fields.h"
#include "settings/setting_print.h"
#include "storage/path_search.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/setting_records.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

// What a write changes even when it writes the same bytes: the inode (a new copy) or the
// modification time.
std::tuple<ino_t, time_t, long> stampOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The default file as a save writes it back: entry 1's text on line 27, then the changes.
std::string savedDefault(std::vector<std::pair<int, std::string>> changes = {}) {
    changes.insert(changes.begin(), {27, "<DIR>"});
    return defaultConfigWith(changes);
}

class SettingsCommand : public ::testing::Test {
   protected:
    // The binary in the scratch directory, with PATH empty unless env says otherwise.
    ProcessResult doduv(std::vector<std::string> args, std::vector<std::string> env = {}) const {
        args.insert(args.begin(), DODUV_BINARY);
        return runProcess(args, {.dir = dir_.path(), .env = std::move(env), .noTerminal = true});
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // A file of the given content in a directory of its own, as a FILE argument names it.
    std::string fileIn(const std::string& subdir, const std::string& content, const std::string& name = "VX.CFG") {
        std::filesystem::create_directories(file(subdir));
        const std::string path = subdir + "/" + name;
        TempDir::write(file(path), content);
        return path;
    }
    std::string bytes(const std::string& name) const { return TempDir::read(file(name)); }
    // A shell command with the PATH the tests were started with, so that it finds its tools.
    std::string withTools(const std::string& command) const {
        return shell("PATH='" + testPath_ + "'; export PATH; " + command);
    }
    bool haveTool(const std::string& name) const { return !withTools("command -v " + name).empty(); }

    const std::string testPath_ = envValue("PATH");  // before TempDir empties it
    TempDir dir_;
};

// Sets, reads the value back with --get, and checks the file's bytes.
struct SetCase {
    std::vector<std::string> pairs;
    std::string name, printed;                         // --get's answer, without the line feed
    std::vector<std::pair<int, std::string>> written;  // the lines saved, on the default file
};

void PrintTo(const SetCase& c, std::ostream* os) {
    for (const std::string& p : c.pairs) *os << p << ' ';
}

class SetAndGet : public SettingsCommand {
   protected:
    void expectSetAndGet(const SetCase& c, int n) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const std::string path = fileIn("case" + std::to_string(n), defaultConfig());
        std::vector<std::string> args = {"--set"};
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        args.push_back(path);
        const ProcessResult set = doduv(args);
        EXPECT_EQ(set.exitCode(), 0) << set.err;
        EXPECT_EQ(set.out + set.err, "");
        const ProcessResult get = doduv({"--get", c.name, path});
        EXPECT_EQ(get.exitCode(), 0) << get.err;
        EXPECT_EQ(get.out, c.printed + "\n");
        EXPECT_EQ(get.err, "");
        // A value already as given writes nothing: the default file keeps its empty line 27.
        EXPECT_EQ(bytes(path), c.written.empty() ? defaultConfig() : savedDefault(c.written));
        EXPECT_EQ(namesIn(file(path.substr(0, path.find('/')))), std::vector<std::string>{"VX.CFG"});
    }
};

// Each name to a value unlike its default, or for extColors.1.ext the only one it takes.
TEST_F(SetAndGet, EveryName) {
    int n = 0;
    for (const SettingField& f : settingFields()) {
        const std::string entry = "extColors." + std::to_string(f.entry);
        const int textLine = f.line - (f.kind() == SettingKind::extColor ? 1 : 0);
        const std::string fresh = defaultLines().at(size_t(f.line - 1));  // the new file's value
        SetCase c{{}, f.name, "", {}};
        switch (f.kind()) {
            case SettingKind::number: c = {{f.name + "=-1"}, f.name, "-1", {{f.line, "-1"}}}; break;
            case SettingKind::screenColor: c = {{f.name + "=brown"}, f.name, "6", {{f.line, "6"}}}; break;
            case SettingKind::character: {
                // The last choice unless it is the new file's, typed in lower case.
                const std::string_view choices = f.row->choices;
                const char to = choices.back() == fresh[0] ? choices.front() : choices.back();
                const std::string typed(1, char(std::tolower(uint8_t(to)))), shown(1, to);
                c = {{f.name + "=" + typed}, f.name, shown, {{f.line, shown}}};
                break;
            }
            case SettingKind::flag: {
                const bool wasYes = fresh == "1";
                c = {{f.name + (wasYes ? "=no" : "=yes")},
                     f.name,
                     wasYes ? "no" : "yes",
                     {{f.line, wasYes ? "0" : "1"}}};
                break;
            }
            case SettingKind::extText:
                if (f.entry == 1) {
                    c = {{f.name + "=<dir>"}, f.name, "\"<DIR>\"", {}};
                } else {
                    const std::string typed = std::to_string(f.entry);
                    const std::string stored = typed + std::string(5 - typed.size(), ' ');
                    std::string printed = "\"" + typed;
                    for (size_t i = typed.size(); i < 5; ++i) printed += "\\x20";
                    c = {{f.name + "=" + typed, entry + ".color=5"},
                         f.name,
                         printed + "\"",
                         {{f.line, stored}, {f.line + 1, "5"}}};
                }
                break;
            case SettingKind::extColor:
                c = {{f.name + "=21"}, f.name, "21", {{f.line, "21"}}};
                if (f.entry != 1) {
                    c.pairs.insert(c.pairs.begin(), entry + ".ext=X");
                    c.written.push_back({textLine, "X    "});
                }
                break;
        }
        expectSetAndGet(c, n++);
    }
}

TEST_F(SetAndGet, EveryKindOfValue) {
    const std::string e2 = "extColors.2";
    const SetCase cases[] = {
        {{"reservedColor=-32768"}, "reservedColor", "-32768", {{2, "-32768"}}},
        {{"reservedColor=32767"}, "reservedColor", "32767", {{2, "32767"}}},
        {{"pauseColor=1"}, "pauseColor", "1", {{3, "1"}}},
        {{"borderColor=lightblue"}, "borderColor", "9", {}},
        {{"borderColor=YELLOW"}, "borderColor", "14", {{4, "14"}}},
        {{"normalColor=LightCyan", "normalColor=15"}, "normalColor", "15", {{5, "15"}}},
        {{"dateColor=lightgray"}, "dateColor", "7", {{8, "7"}}},
        {{"timeColor=darkgrey"}, "timeColor", "8", {{9, "8"}}},
        {{"sortKey=E"}, "sortKey", "E", {{10, "E"}}},
        {{"sortKey=o"}, "sortKey", "O", {{10, "O"}}},
        {{"dirFormat=6"}, "dirFormat", "6", {{11, "6"}}},
        {{"dirFormat=1"}, "dirFormat", "1", {{11, "1"}}},
        {{"screenPausing=off"}, "screenPausing", "no", {{12, "0"}}},
        {{"screenClearing=ON"}, "screenClearing", "yes", {{13, "1"}}},
        {{"separateDirs=0"}, "separateDirs", "no", {{14, "0"}}},
        {{"sortDescending=1"}, "sortDescending", "yes", {{15, "1"}}},
        {{"showHidden=false"}, "showHidden", "no", {{16, "0"}}},
        {{"directWrites=No"}, "directWrites", "no", {{17, "0"}}},
        {{"snowChecking=true"}, "snowChecking", "yes", {{18, "1"}}},
        {{e2 + ".ext=exe", e2 + ".color=3"}, e2 + ".ext", "\"EXE\\x20\\x20\"", {{29, "EXE  "}, {30, "3"}}},
        {{e2 + ".color=yellow", e2 + ".ext= a"}, e2 + ".ext", "\"\\x20A\\x20\\x20\\x20\"", {{29, " A   "}, {30, "14"}}},
        {{e2 + ".ext=a b", e2 + ".color=blink-red"}, e2 + ".color", "20", {{29, "A B  "}, {30, "20"}}},
        {{e2 + ".ext=é", e2 + ".color=Blink-LightBlue"},
         e2 + ".ext",
         "\"\\x82\\x20\\x20\\x20\\x20\"",
         {{29, "\x82    "}, {30, "25"}}},
        {{e2 + ".ext=─│", e2 + ".color=31"},
         e2 + ".ext",
         "\"\\xC4\\xB3\\x20\\x20\\x20\"",
         {{29, "\xC4\xB3   "}, {30, "31"}}},
        {{e2 + ".ext=TXT  ", e2 + ".color=17"}, e2 + ".ext", "\"TXT\\x20\\x20\"", {{29, "TXT  "}, {30, "17"}}},
        {{e2 + ".ext=a=b", e2 + ".color=1"}, e2 + ".ext", "\"A=B\\x20\\x20\"", {{29, "A=B  "}, {30, "1"}}},
        {{e2 + ".ext=\"\\x82\\\"\\\\  \"", e2 + ".color=2"},
         e2 + ".ext",
         "\"\\x82\\\"\\\\\\x20\\x20\"",
         {{29, "\x82\"\\  "}, {30, "2"}}},
        // What the edit field stores of Tab, and of Up: its NUL and its scan code.
        {{e2 + ".ext=a\tb", e2 + ".color=1"}, e2 + ".ext", "\"A\\x09B\\x20\\x20\"", {{29, "A\tB  "}, {30, "1"}}},
        {{e2 + ".ext=\"\\x00H\\x20\\x20\\x20\"", e2 + ".color=31"},
         e2 + ".ext",
         "\"\\x00H\\x20\\x20\\x20\"",
         {{29, std::string("\0H   ", 5)}, {30, "31"}}},
        {{"extColors.1.color=blink-yellow"}, "extColors.1.color", "30", {{28, "30"}}},
        {{"extColors.30.ext=z", "extColors.30.color=white"},
         "extColors.30.ext",
         "\"Z\\x20\\x20\\x20\\x20\"",
         {{85, "Z    "}, {86, "15"}}},
        // Set and freed again in one call: the entry is as it was, and nothing is written.
        {{e2 + ".ext=exe", e2 + ".color=3", e2 + ".ext="}, e2 + ".color", "0", {}},
    };
    int n = 0;
    for (const SetCase& c : cases) expectSetAndGet(c, n++);
}

TEST_F(SettingsCommand, RefusalsExitTwoNameTheAllowedValuesAndWriteNothing) {
    // Numbers in forms the writer never uses, so any save would show in the bytes.
    const std::string old = defaultConfigWith({{3, "$0D"}, {4, " 9"}, {29, "COM  "}, {30, "+5"}});
    const std::string path = fileIn("dir", old);
    const std::string textAllowed = "; allowed: 1 to 3 characters as typed in the edit field";
    const struct {
        std::vector<std::string> args;
        std::string report;  // how standard error's one line starts
    } cases[] = {
        {{"--set", "fooColor=1"}, "unknown setting \"fooColor\"; doduv --help and man doduv list every name"},
        {{"--get", "fooColor"}, "unknown setting \"fooColor\"; doduv --help and man doduv list every name"},
        {{"--set", "extColors.31.color=1"}, "unknown setting \"extColors.31.color\": extColors has entries 1 to 30"},
        {{"--set", "borderColor=0"}, "borderColor: \"0\" is not a screen colour; allowed: 1 to 15, or blue, "},
        {{"--set", "borderColor=16"}, "borderColor: \"16\" is not a screen colour; allowed: 1 to 15, or blue, "},
        {{"--set", "sortKey=X"}, "sortKey: \"X\" is not a sort key; allowed: N (name), E (extension), "},
        {{"--set", "dirFormat=4"}, "dirFormat: \"4\" is not a directory format; allowed: 1, 2, 3 or 6"},
        {{"--set", "showHidden=maybe"}, "showHidden: \"maybe\" is not yes or no; allowed: yes, no, "},
        {{"--set", "reservedColor=40000"}, "reservedColor: \"40000\" is not a 16-bit number; allowed: -32768 "},
        {{"--set", "extColors.3.ext=ABCD", "extColors.3.color=1"},
         "extColors.3.ext: \"ABCD\" is longer than the 3 characters the edit field takes" + textAllowed},
        {{"--set", "extColors.3.ext=   ", "extColors.3.color=1"},
         "extColors.3.ext: \"   \" is only blanks" + textAllowed},
        {{"--set", "extColors.3.ext=A\x1B", "extColors.3.color=1"},
         "extColors.3.ext: \"A\\x1b\" holds byte 27 (Escape), which cancels the edit field" + textAllowed},
        {{"--set", "extColors.1.ext=EXE"}, "extColors.1.ext: \"EXE\" is not <DIR>; allowed: <DIR> only"},
        {{"--set", "extColors.3.color=16", "extColors.3.ext=EXE"},
         "extColors.3.color: \"16\" is not an extension colour; allowed: 1 to 15, 17 to 31 (blinking)"},
        {{"--set", "extColors.3.ext=EXE"}, "extColors.3: a text without a colour; give extColors.3.color too"},
        {{"--set", "extColors.2.color=0"}, "extColors.2: a text without a colour; give extColors.2.color too"},
        // All or none: the pairs before the refused one are not saved either.
        {{"--set", "sortKey=E", "borderColor=12", "timeColor=black"},
         "timeColor: \"black\" is not a screen colour; allowed: 1 to 15, or blue, "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(path);
        const ProcessResult r = doduv(args);
        EXPECT_EQ(r.exitCode(), 2) << c.report;
        EXPECT_EQ(r.out, "") << c.report;
        EXPECT_EQ(r.err.rfind("doduv: " + c.report, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(bytes(path), old) << c.report;
        EXPECT_EQ(namesIn(file("dir")), std::vector<std::string>{"VX.CFG"}) << c.report;
    }
}

// Python turns the JSON object back into --print's lines, texts re-quoted from their
// code page 437 bytes: the two forms must say the same, byte for byte.
const char* const jsonToPrint = R"(
import json, sys
def text(s):
    out, inner = '"', s.strip(' ')
    start = len(s) - len(s.lstrip(' '))
    for i, b in enumerate(s.encode('cp437')):
        c = chr(b)
        end = c == ' ' and (i < start or i >= start + len(inner))
        out += '\\' + c if c in '"\\' else c if 32 <= b < 127 and not end else '\\x%02X' % b
    return out + '"'
o = json.load(sys.stdin)
for k, v in o.items():
    if k == 'extColors':
        assert len(v) == 30 and all(sorted(e) == ['color', 'ext'] for e in v)
        for n, e in enumerate(v, 1):
            print('extColors.%d.ext=%s' % (n, text(e['ext'])))
            print('extColors.%d.color=%d' % (n, e['color']))
    elif isinstance(v, bool):
        print(k + '=' + ('yes' if v else 'no'))
    elif isinstance(v, int):
        print('%s=%d' % (k, v))
    else:
        print(k + '=' + (v if len(v) == 1 and 32 < ord(v) < 127 and v not in '"\\' else text(v)))
)";

class RoundTrip : public SettingsCommand {
   protected:
    void SetUp() override {
        if (!haveTool("python3")) DODUV_SKIP("python3 is not installed");
        TempDir::write(file("json_to_print.py"), jsonToPrint);
    }
    // --json, checked by json.tool and turned back into --print's lines.
    void expectJsonSays(const std::string& path, const std::string& printed) {
        const std::string run = shellQuoted(DODUV_BINARY) + " --print --json " + shellQuoted(file(path));
        EXPECT_EQ(withTools(run + " | python3 -m json.tool >/dev/null && echo parsed"), "parsed\n") << path;
        EXPECT_EQ(withTools(run + " | python3 " + shellQuoted(file("json_to_print.py")) + " 2>&1"), printed) << path;
    }
    static std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }
};

// For every file, saved or new: --print applied with --set to the default file gives the
// bytes the save of that file writes, which for a saved file are its own.
TEST_F(RoundTrip, PrintThroughSetGivesTheSavedBytesAndJsonHoldsTheSameValues) {
    std::vector<std::pair<std::string, std::string>> files = {{"default", defaultConfig()}};
    int k = 0;
    for (const std::vector<Settings>& records :
         {recordsOfEveryValue(), recordsOfEveryExtensionByte(), recordsOfEveryExtendedKey()})
        for (const Settings& s : records) files.push_back({"record " + std::to_string(k++), formatConfig(s)});
    int n = 0;
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        const std::string source = fileIn("from" + std::to_string(n), content);
        const std::string target = fileIn("to" + std::to_string(n++), defaultConfig());
        const ProcessResult print = doduv({"--print", source});
        ASSERT_EQ(print.exitCode(), 0) << print.err;
        const std::vector<std::string> lines = linesOf(print.out);
        ASSERT_EQ(lines.size(), settingFields().size());
        std::vector<std::string> args = {"--set"};
        args.insert(args.end(), lines.begin(), lines.end());
        args.push_back(target);
        const ProcessResult set = doduv(args);
        EXPECT_EQ(set.exitCode(), 0) << set.err;
        // The default file is set to what it holds already, so it is not written at all.
        EXPECT_EQ(bytes(target), content);
        expectJsonSays(source, print.out);
    }
}

// The README's copy, word for word in bash, over files the editors wrote: every record
// of the editors' values, every byte the edit field stores, every extended key's pair.
const std::string readmesCopy =
    "mapfile -t pairs < <(doduv --print old/VX.CFG); doduv --set --force \"${pairs[@]}\" new/VX.CFG";

TEST_F(SettingsCommand, TheReadmesCopyGivesIdenticalBytesForEveryFileTheEditorsWrote) {
    if (!haveTool("bash")) DODUV_SKIP("bash is not installed");
    const std::string copy = readmesCopy;
    const std::string bin = std::filesystem::path(DODUV_BINARY).parent_path().string();
    int k = 0;
    for (const std::vector<Settings>& records :
         {recordsOfEveryValue(), recordsOfEveryExtensionByte(), recordsOfEveryExtendedKey()})
        for (const Settings& s : records) {
            SCOPED_TRACE("record " + std::to_string(k++));
            const std::string old = formatConfig(s);
            fileIn("old", old);
            fileIn("new", defaultConfig());
            EXPECT_EQ(
                withTools("cd " + dir_.path() + " && PATH='" + bin + ":'$PATH bash -c '" + copy + "' 2>&1; echo $?"),
                "0\n");
            EXPECT_EQ(bytes("new/VX.CFG"), old);
        }
}

// Printed lines hold no blank but inside a text, so a shell's word splitting of --print
// gives one pair a word wherever no extension holds a blank between two characters.
TEST_F(SettingsCommand, PrintSplitIntoWordsByAShellSetsTheSameValues) {
    Settings s;
    s.borderColor = 3;
    s.entry(2) = {"EXE  ", 20};
    s.entry(3) = {" A   ", 1};
    s.entry(4) = {"\x82    ", 31};
    const std::string from = fileIn("from", formatConfig(s)), to = fileIn("to", defaultConfig());
    const std::string out = shell("cd " + dir_.path() + " && '" DODUV_BINARY "' --set $('" DODUV_BINARY "' --print " +
                                  from + ") " + to + " 2>&1; echo $?");
    EXPECT_EQ(out, "0\n");
    EXPECT_EQ(bytes(to), formatConfig(s));
}

// Colours 0 and 20, sort key X and a Backspace byte (which the edit field acts on, so never
// stores) in an extension, in a file otherwise as saved.
TEST_F(RoundTrip, ValuesNoEditorMakesArePrintedCheckedAndKept) {
    const std::vector<std::pair<int, std::string>> odd = {{4, "0"}, {8, "20"}, {10, "X"}, {31, "E\bX  "}, {32, "3"}};
    const std::string path = fileIn("odd", savedDefault(odd));
    const ProcessResult print = doduv({"--print", path});
    EXPECT_EQ(print.exitCode(), 0) << print.err;
    const std::vector<std::string> lines = linesOf(print.out);
    for (const char* line : {"borderColor=0", "dateColor=20", "sortKey=X", "extColors.3.ext=\"E\\x08X\\x20\\x20\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    expectJsonSays(path, print.out);

    const ProcessResult check = doduv({"--check", path});
    EXPECT_EQ(check.exitCode(), 1);
    EXPECT_EQ(check.out, "");
    const std::vector<std::string> reports = linesOf(check.err);
    ASSERT_EQ(reports.size(), 4u) << check.err;
    const std::string at = "doduv: " + path + ": ";
    EXPECT_EQ(reports[0], at + "line 4: borderColor=0: not a screen colour; allowed: 1 to 15");
    EXPECT_EQ(reports[1], at + "line 8: dateColor=20: not a screen colour; allowed: 1 to 15");
    EXPECT_EQ(reports[2].rfind(at + "line 10: sortKey=X: not a sort key; allowed: N (name), ", 0), 0u) << reports[2];
    EXPECT_EQ(
        reports[3].rfind(at + "line 31: extColors.3.ext=\"E\\x08X\\x20\\x20\": holds byte 8 (Backspace), which ", 0),
        0u)
        << reports[3];

    const ProcessResult set = doduv({"--set", "pauseColor=yellow", path});
    EXPECT_EQ(set.exitCode(), 0) << set.err;
    std::vector<std::pair<int, std::string>> kept = odd;
    kept.push_back({3, "14"});
    EXPECT_EQ(bytes(path), savedDefault(kept));
    EXPECT_EQ(doduv({"--check", path}).exitCode(), 1);
}

// sortKey and dirFormat holding what no editor makes but a file can: a blank, a quote, a
// backslash, control bytes. Printed and got quoted, in JSON as the one character; read
// back by --set to that byte and refused as no sort key or format; kept by a --set of
// another value; reported by --check.
TEST_F(SettingsCommand, OneCharacterFieldsHoldingABlankAQuoteOrAControlByte) {
    const struct {
        int line;
        std::string byte, printed, json;
    } cases[] = {
        {10, " ", "\"\\x20\"", "\" \""},          {10, "\"", "\"\\\"\"", "\"\\\"\""},
        {10, "\\", "\"\\\\\"", "\"\\\\\""},       {10, "=", "=", "\"=\""},
        {11, "\x01", "\"\\x01\"", "\"\\u0001\""}, {11, "\t", "\"\\x09\"", "\"\\u0009\""},
        {11, "\x1B", "\"\\x1B\"", "\"\\u001B\""}, {11, "\x7F", "\"\\x7F\"", "\"\\u007F\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = c.line == 10 ? "sortKey" : "dirFormat";
        SCOPED_TRACE(name + "=" + c.printed);
        const std::string content = savedDefault({{c.line, c.byte}});
        const std::string path = fileIn("case" + std::to_string(n++), content);
        const std::vector<std::string> printed = linesOf(doduv({"--print", path}).out);
        EXPECT_NE(std::find(printed.begin(), printed.end(), name + "=" + c.printed), printed.end());
        EXPECT_NE(doduv({"--print", "--json", path}).out.find("\"" + name + "\": " + c.json + ",\n"),
                  std::string::npos);
        const ProcessResult get = doduv({"--get", name, path});
        EXPECT_EQ(get.exitCode(), 0) << get.err;
        EXPECT_EQ(get.out, c.printed + "\n");

        const ProcessResult set = doduv({"--set", name + "=" + get.out.substr(0, get.out.size() - 1), path});
        EXPECT_EQ(set.exitCode(), 2);
        const std::string refusal =
            name + ": " + quotedForReport(c.printed) +
            (c.line == 10 ? " is not a sort key; allowed: " : " is not a directory format; allowed: ");
        EXPECT_EQ(set.err.rfind("doduv: " + refusal, 0), 0u) << set.err;
        EXPECT_EQ(bytes(path), content);

        const ProcessResult check = doduv({"--check", path});
        EXPECT_EQ(check.exitCode(), 1);
        EXPECT_EQ(
            check.err.rfind(
                "doduv: " + path + ": line " + std::to_string(c.line) + ": " + name + "=" + c.printed + ": not a ", 0),
            0u)
            << check.err;
        EXPECT_EQ(doduv({"--set", "borderColor=3", path}).exitCode(), 0);
        EXPECT_EQ(bytes(path), savedDefault({{c.line, c.byte}, {4, "3"}}));
    }
}

// The bytes no extension holds, as a terminal's user types into the edit field: the keys
// it acts on or ignores, and LF, which a terminal sends for Ctrl-J and the field takes as
// Enter. --set refuses each, typed or in the quoted form, naming it; --check names each a
// file can hold in an extension line (a CR ends the line there, and at a Ctrl-Z the reading
// stops), a LF being also a line end of the mixed kind; a --set of another value keeps it.
TEST_F(SettingsCommand, ExtensionBytesTheEditFieldCannotStoreAreRefusedByteByByte) {
    const std::string allowed =
        "; allowed: 1 to 3 characters as typed in the edit field, not only blanks; the "
        "quoted 5-character form as printed; or nothing, to free the entry";
    const std::string mixed =
        "line ends are mixed, CR LF and LF alone; VX ends no line at a LF alone, and neither "
        "does this reading; a save writes CR LF after each value";
    const struct {
        int byte;
        std::string named;
        bool inAFile;
    } cases[] = {
        {8, "holds byte 8 (Backspace), which erases in the edit field", true},
        {10, "holds byte 10 (LF, Ctrl-J), which acts as Enter in the edit field", true},
        {13, "holds byte 13 (CR, Enter), which ends the edit field", false},
        {26, "holds byte 26 (Ctrl-Z), which the edit field ignores, as VX's reading of the file stops there", false},
        {27, "holds byte 27 (Escape), which cancels the edit field", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        const std::string typed = std::string("A") + char(c.byte) + "B";
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c.byte);
        const std::string quoted = "\"A" + std::string(hex) + "B  \"";
        const std::string path = fileIn("case" + std::to_string(n++), savedDefault());
        for (const std::string& value : {typed, quoted}) {
            const ProcessResult r = doduv({"--set", "extColors.2.ext=" + value, "extColors.2.color=3", path});
            EXPECT_EQ(r.exitCode(), 2) << value;
            EXPECT_EQ(r.err, "doduv: extColors.2.ext: " + quotedForReport(value) + " " + c.named + allowed + "\n");
            EXPECT_EQ(bytes(path), savedDefault());
        }
        if (!c.inAFile) continue;

        const std::string held = savedDefault({{29, typed + "  "}, {30, "3"}});
        TempDir::write(file(path), held);
        ASSERT_EQ(doduv({"--get", "extColors.2.ext", path}).out, "\"A" + std::string(hex) + "B\\x20\\x20\"\n")
            << "precondition: the extension holds the byte";
        const ProcessResult check = doduv({"--check", path});
        EXPECT_EQ(check.exitCode(), 1);
        const std::string named = "doduv: " + path + ": line 29: extColors.2.ext=\"A" + std::string(hex) +
                                  "B\\x20\\x20\": " + c.named + allowed + "\n";
        EXPECT_EQ(check.err, c.byte == '\n' ? "doduv: " + path + ": " + mixed + "\n" + named : named);
        const ProcessResult set = doduv({"--set", "borderColor=12", path});
        EXPECT_EQ(set.exitCode(), 0) << set.err;
        EXPECT_EQ(bytes(path), savedDefault({{4, "12"}, {29, typed + "  "}, {30, "3"}}));
    }
    // The other control bytes are typed as any character is.
    for (const char b : {'\a', '\t', '\v', '\f'}) {
        const std::string path = fileIn("control" + std::to_string(int(b)), savedDefault());
        const ProcessResult r =
            doduv({"--set", std::string("extColors.2.ext=A") + b + "B", "extColors.2.color=3", path});
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(bytes(path), savedDefault({{29, std::string("A") + b + "B  "}, {30, "3"}})) << int(b);
    }
}

// A file VX would not read as the lines a user sees: LF only (VX reads zeros; read here by
// its LFs), or mixed (read as VX reads it, a lone LF being no line end). --print and --get
// say so and exit 0, --check says so and exits 1, a refused --set writes nothing, and any
// other --set, even one that changes no value, writes each value read in CR LF lines and
// says so; after which a --set that changes nothing writes nothing again.
TEST_F(SettingsCommand, LineEndsOtherThanCrLfAreSaidByEveryModeAndAnySetWritesCrLf) {
    const std::string crLf = savedDefault({{4, "3"}, {10, "E"}, {29, "EXE  "}, {30, "12"}});
    std::string lf = crLf, lastLineLf = crLf;
    std::erase(lf, '\r');
    lastLineLf.erase(lastLineLf.size() - 2, 1);
    // A filler line ended by a LF alone: to VX it runs on to the next CR, so every later value
    // is read a line further down, and the 13 a user sees as entry 1's colour is a text VX
    // drops. (No entry holds a text, which VX would then read as a colour.)
    std::string fillerLf = savedDefault({{4, "3"}, {10, "E"}});
    fillerLf.erase(fillerLf.find("99999\r\n") + 5, 1);
    const std::string lfNote = "line ends are LF only; VX reads such a file as zeros; a save writes CR LF";
    const std::string mixedNote =
        "line ends are mixed, CR LF and LF alone; VX ends no line at a LF alone, and "
        "neither does this reading; a save writes CR LF after each value";
    const struct {
        const char* what;
        std::string content, note, saved, written;  // written: the bytes any --set that changes nothing gives
    } cases[] = {
        {"LF only", lf, lfNote, "line ends were LF only; saved with CR LF", crLf},
        {"the last line ended by a LF alone", lastLineLf, mixedNote,
         "line ends were mixed, CR LF and LF alone; saved each value as VX read it, with CR LF after it", crLf},
        {"a filler line ended by a LF alone", fillerLf, mixedNote,
         "line ends were mixed, CR LF and LF alone; saved each value as VX read it, with CR LF after it",
         formatConfig(parseConfig(fillerLf, "VX.CFG"))},
    };
    ASSERT_NE(cases[2].written, crLf) << "precondition: VX reads the filler case otherwise than a user sees it";
    ASSERT_EQ(linesOf(cases[2].written)[27], "0\r") << "precondition: entry 1's colour as VX reads it";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fileIn("case" + std::to_string(n++), c.content);
        const std::string said = "doduv: " + path + ": " + c.note + "\n";
        const Settings read = parseConfig(c.written, "VX.CFG");

        ProcessResult r = doduv({"--print", path});
        EXPECT_EQ(r.exitCode(), 0);
        EXPECT_EQ(r.err, said);
        EXPECT_EQ(r.out, printSettings(read));
        r = doduv({"--get", "extColors.1.color", path});
        EXPECT_EQ(r.exitCode(), 0);
        EXPECT_EQ(r.err, said);
        EXPECT_EQ(r.out, std::to_string(read.entry(1).color) + "\n");
        r = doduv({"--check", path});
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.err.substr(0, said.size()), said);

        r = doduv({"--set", "borderColor=0", path});
        EXPECT_EQ(r.exitCode(), 2);
        EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        EXPECT_EQ(bytes(path), c.content);

        r = doduv({"--set", "borderColor=" + std::to_string(read.borderColor), path});
        EXPECT_EQ(r.exitCode(), 0);
        EXPECT_EQ(r.err, "doduv: " + path + ": " + c.saved + "\n");
        EXPECT_EQ(bytes(path), c.written);

        const auto before = stampOf(file(path));
        r = doduv({"--set", "borderColor=" + std::to_string(read.borderColor), path});
        EXPECT_EQ(r.exitCode(), 0);
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(bytes(path), c.written);
        EXPECT_EQ(stampOf(file(path)), before);
    }
}

TEST_F(SettingsCommand, CheckOfAFileTheEditorsCouldHaveMadeIsQuiet) {
    const std::string path = fileIn("dir", defaultConfigWith({{3, "$0D"}, {10, "D"}}));
    const ProcessResult r = doduv({"--check", path});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(SettingsCommand, CheckOfAFileThatCannotBeReadGivesTheReadersCode) {
    const std::string path = fileIn("dir", defaultConfigWith({{5, "12x"}}));
    const ProcessResult r = doduv({"--check", path});
    EXPECT_EQ(r.exitCode(), 106);
    EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("(error 106)"), std::string::npos) << r.err;
    std::filesystem::create_directory(file("adir"));
    const ProcessResult d = doduv({"--check", "adir"});
    EXPECT_EQ(d.exitCode(), EINVAL) << d.err;
    EXPECT_EQ(d.err, "doduv: adir: cannot read it: it is a directory, not a regular file (error 22)\n");
}

// ---- which file ----

TEST_F(SettingsCommand, AFileNamedThatDoesNotExistIsAnErrorInEveryModeAndIsNeverCreated) {
    for (const std::string name : {"missing.cfg", "nodir/VX.CFG", "", "-"}) {
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {}, {"--print"}, {"--print", "--json"}, {"--get", "sortKey"}, {"--set", "sortKey=E"}, {"--check"}}) {
            args.push_back("--");
            args.push_back(name);
            const ProcessResult r = doduv(args);
            SCOPED_TRACE(args.front() + " " + name);
            // The editor too: the file is looked at before any terminal is needed.
            EXPECT_EQ(r.exitCode(), 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "doduv: " + name + ": no such file; a file named on the command line must exist (error 2)\n");
            EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
        }
    }
}

// A path through a regular file fails with ENOTDIR, not ENOENT: it is still no such file,
// in every mode, and neither that file nor any other is touched or made.
TEST_F(SettingsCommand, APathThroughARegularFileIsNoSuchFileInEveryMode) {
    TempDir::write(file("notes.txt"), "my notes");
    struct stat st {};
    ASSERT_EQ(stat(file("notes.txt/VX.CFG").c_str(), &st), -1);
    ASSERT_EQ(errno, ENOTDIR);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--print"}, {"--get", "sortKey"}, {"--set", "sortKey=E"}, {"--check"}}) {
        std::vector<std::string> withFile = args;
        withFile.push_back("notes.txt/VX.CFG");
        const ProcessResult r = doduv(withFile);
        SCOPED_TRACE(args.empty() ? "the editor" : args.front());
        EXPECT_EQ(r.exitCode(), 2);
        EXPECT_EQ(r.err,
                  "doduv: notes.txt/VX.CFG: no such file; a file named on the command line must exist (error 2)\n");
        EXPECT_EQ(bytes("notes.txt"), "my notes");
        EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"notes.txt"});
    }
}

TEST_F(SettingsCommand, WhenTheSearchFindsNothingOnlySetCreatesTheDefaultFile) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--print"}, {"--print", "--json"}, {"--get", "sortKey"}, {"--check"}}) {
        const ProcessResult r = doduv(args);
        EXPECT_EQ(r.exitCode(), 2) << args.front();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "doduv: no VX.CFG in the current directory or along PATH; nothing was created (error 2)\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << args.front();
    }
    // A refused value creates nothing either.
    ProcessResult r = doduv({"--set", "sortKey=E", "borderColor=0"});
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

    const std::string created =
        "doduv: no VX.CFG in the current directory or along PATH: created one here with the default values\n";
    r = doduv({"--set", "borderColor=9"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, created);
    EXPECT_EQ(bytes("VX.CFG"), defaultConfig()) << "the default file, and nothing more to write";
    std::filesystem::remove(file("VX.CFG"));

    r = doduv({"--set", "sortKey=E"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, created);
    EXPECT_EQ(bytes("VX.CFG"), savedDefault({{10, "E"}}));
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"VX.CFG"});
}

TEST_F(SettingsCommand, WithoutAFileTheCurrentDirectoryComesFirstThenPath) {
    const std::string onPath = fileIn("bin", defaultConfigWith({{10, "D"}}));
    const std::vector<std::string> path = {"PATH=" + file("none") + ":" + file("bin")};
    EXPECT_EQ(doduv({"--get", "sortKey"}, path).out, "D\n");
    ProcessResult r = doduv({"--set", "sortKey=S"}, path);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bytes(onPath), savedDefault({{10, "S"}}));
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"bin"}) << "nothing made in the current directory";

    TempDir::write(file("VX.CFG"), defaultConfig());
    EXPECT_EQ(doduv({"--get", "sortKey"}, path).out, "N\n");
    r = doduv({"--set", "sortKey=O"}, path);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(bytes("VX.CFG"), savedDefault({{10, "O"}}));
    EXPECT_EQ(bytes(onPath), savedDefault({{10, "S"}}));
}

// A rewrite would put the numbers in plain decimal, so the same bytes mean no write.
TEST_F(SettingsCommand, SettingValuesToWhatTheyAreWritesNothing) {
    const std::string old = defaultConfigWith({{3, "$0D"}, {4, " 9"}, {12, "+1"}});
    const std::string path = fileIn("dir", old);
    const auto before = stampOf(file(path));
    const ProcessResult r = doduv({"--set", "pauseColor=lightmagenta", "borderColor=9", "screenPausing=on", "sortKey=n",
                                   "extColors.1.ext=<DIR>", path});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(bytes(path), old);
    EXPECT_EQ(stampOf(file(path)), before);
}

TEST_F(SettingsCommand, AFileNameHoldingEqualsOrStartingWithADashFollowsTheDoubleDash) {
    TempDir::write(file("-a=b.cfg"), defaultConfig());
    const ProcessResult r = doduv({"--set", "sortKey=E", "--", "-a=b.cfg"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(bytes("-a=b.cfg"), savedDefault({{10, "E"}}));
    EXPECT_EQ(doduv({"--get", "sortKey", "--", "-a=b.cfg"}).out, "E\n");
    // Options may follow FILE, and the pairs come in any order around it.
    TempDir::write(file("my.cfg"), defaultConfig());
    EXPECT_EQ(doduv({"my.cfg", "--set", "sortKey=D", "borderColor=1"}).exitCode(), 0);
    EXPECT_EQ(bytes("my.cfg"), savedDefault({{4, "1"}, {10, "D"}}));
}

// "-" names a file like any other: nothing is read from standard input, which here holds
// a whole other file, in any mode.
TEST_F(SettingsCommand, ALoneDashIsTheFileNamedDash) {
    const std::string stdinFile = file("stdin.cfg");
    TempDir::write(stdinFile, defaultConfigWith({{10, "D"}}));
    auto withStdin = [&](const std::string& args) {
        return withTools("cd " + dir_.path() + " && '" DODUV_BINARY "' <" + stdinFile + " 2>&1 " + args + "; echo $?");
    };
    EXPECT_EQ(withStdin("--get sortKey -"),
              "doduv: -: no such file; a file named on the command line must exist (error "
              "2)\n2\n");
    EXPECT_EQ(withStdin("-"), "doduv: -: no such file; a file named on the command line must exist (error 2)\n2\n");
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"stdin.cfg"});

    TempDir::write(file("-"), defaultConfigWith({{10, "S"}}));
    EXPECT_EQ(withStdin("--get sortKey -"), "S\n0\n");
    EXPECT_EQ(withStdin("--print - | grep -c \\^sortKey=S"), "1\n0\n");
    EXPECT_EQ(withStdin("--check -"), "0\n");
    EXPECT_EQ(withStdin("--set sortKey=E -"), "0\n");
    EXPECT_EQ(bytes("-"), savedDefault({{10, "E"}}));
}

// Options and FILE in any order: the file named is read, not the VX.CFG the search finds.
TEST_F(SettingsCommand, OptionsAfterTheFile) {
    TempDir::write(file("VX.CFG"), defaultConfig());
    TempDir::write(file("other.cfg"), defaultConfigWith({{10, "D"}, {4, "3"}}));
    const std::string printed = doduv({"--print", "other.cfg"}).out;
    ASSERT_NE(printed.find("sortKey=D\n"), std::string::npos) << "precondition: the two files differ";
    EXPECT_EQ(doduv({"other.cfg", "--print"}).out, printed);
    EXPECT_EQ(doduv({"other.cfg", "--print", "--json"}).out, doduv({"--print", "--json", "other.cfg"}).out);
    EXPECT_EQ(doduv({"other.cfg", "--json", "--print"}).out, doduv({"--print", "--json", "other.cfg"}).out);
    EXPECT_EQ(doduv({"other.cfg", "--get", "sortKey"}).out, "D\n");
    EXPECT_EQ(doduv({"other.cfg", "--check"}).exitCode(), 0);
    TempDir::write(file("other.cfg"), defaultConfigWith({{4, "0"}}));
    EXPECT_EQ(doduv({"other.cfg", "--check"}).exitCode(), 1);
    EXPECT_EQ(doduv({"other.cfg", "--set", "borderColor=1"}).exitCode(), 0);
    EXPECT_EQ(bytes("other.cfg"), savedDefault({{4, "1"}}));
    EXPECT_EQ(bytes("VX.CFG"), defaultConfig());
}

// A value quoted in a report is escaped and cut, and so is a name; a path is escaped whole.
TEST_F(SettingsCommand, ReportsQuoteOutsideTextEscapedAndCut) {
    TempDir::write(file("VX.CFG"), defaultConfig());
    const std::string big(100000, '7');
    ProcessResult r = doduv({"--set", "borderColor=" + big});
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_EQ(
        r.err.rfind("doduv: borderColor: \"" + std::string(60, '7') + "\"... is not a screen colour; allowed: ", 0), 0u)
        << r.err.substr(0, 200);
    EXPECT_LT(r.err.size(), 400u);
    r = doduv({"--get", big + "x"});
    EXPECT_EQ(r.err.rfind("doduv: unknown setting \"" + std::string(60, '7') + "\"...; doduv --help ", 0), 0u)
        << r.err.substr(0, 200);
    EXPECT_LT(r.err.size(), 400u);
    // Right-to-left override, isolate, line separator: shown as escapes, never obeyed.
    r = doduv({"--set", "extColors.2.ext=\u202Eexe\u2066\u2028", "extColors.2.color=1"});
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_EQ(r.err.rfind("doduv: extColors.2.ext: \"\\u202eexe\\u2066\\u2028\" holds a character the edit field", 0),
              0u)
        << r.err;
    r = doduv({"--print", "\u202Efile\u200F.cfg"});
    EXPECT_EQ(r.err,
              "doduv: \\u202efile\\u200f.cfg: no such file; a file named on the command line must exist (error 2)\n");
}

TEST_F(SettingsCommand, OutputThatCannotBeWrittenIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) DODUV_SKIP("no /dev/full");
    TempDir::write(file("VX.CFG"), defaultConfig());
    for (const char* args : {"--print", "--print --json", "--get sortKey"}) {
        const std::string out =
            shell("cd " + dir_.path() + " && '" DODUV_BINARY "' " + args + " 2>&1 >/dev/full; echo \"status $?\"");
        EXPECT_EQ(out, "doduv: cannot write to standard output: No space left on device (error 28)\nstatus 28\n")
            << args;
    }
}

// The settings commands never touch a terminal: not /dev/tty, not terminfo, not curses.
TEST_F(SettingsCommand, NoModeOpensTheTerminal) {
    if (!haveTool("strace")) DODUV_SKIP("strace is not installed");
    TempDir::write(file("VX.CFG"), defaultConfig());
    for (const char* args : {"--print", "--print --json", "--get sortKey", "--set sortKey=E",
                             "--set --dry-run sortKey=D", "--set --diff sortKey=O", "--check", "--which"}) {
        const std::string trace = file("trace");
        // The VX.CFG here comes first, whatever the PATH strace needs holds.
        const std::string out =
            withTools("cd " + dir_.path() + " && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=%file -o " + trace +
                      " '" + DODUV_BINARY "' " + args + " 2>&1 >/dev/null; echo $?");
        EXPECT_EQ(out, "0\n") << args;
        // The path each call looks at or opens: its first, the exec of the binary aside,
        // whose own path may hold anything (a build directory named terminfo).
        std::vector<std::string> paths;
        std::istringstream calls(TempDir::read(trace));
        for (std::string line; std::getline(calls, line);) {
            const size_t open = line.find('('), quote = line.find('"', open);
            if (open == std::string::npos || quote == std::string::npos || line.find("execve") < open) continue;
            paths.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
        }
        EXPECT_NE(std::find(paths.begin(), paths.end(), "VX.CFG"), paths.end()) << args << ": the trace shows no file";
        for (const std::string& path : paths)
            for (const char* terminal : {"/dev/tty", "/dev/pts", "terminfo"})
                EXPECT_EQ(path.find(terminal), std::string::npos) << args << " looked at " << path;
    }
}

// ---- the copy of any file, --force ----

// Files the reader takes that hold values no editor makes: the records of such values, the
// reader's fuzz corpus, and files read otherwise than they look (an early Ctrl-Z, an empty
// line where a character goes, LF-only and mixed line ends, numbers in hex). The README's
// copy with --force makes the new file print as the old one does, in both forms; without
// --force, the same pairs are refused and nothing is written.
TEST_F(RoundTrip, TheReadmesCopyWithForceCopiesAnyFileTheReaderTakes) {
    if (!haveTool("bash")) DODUV_SKIP("bash is not installed");
    std::vector<std::pair<std::string, std::string>> files;
    int k = 0;
    for (const Settings& s : recordsOfValuesNoEditorMakes()) {
        ASSERT_EQ(parseConfig(formatConfig(s), "VX.CFG"), s) << "precondition: a file can hold record " << k;
        files.push_back({"odd record " + std::to_string(k++), formatConfig(s)});
    }
    for (const auto& entry : std::filesystem::directory_iterator(DODUV_SOURCE_DIR "/fuzz/corpus/fuzz_reader"))
        files.push_back({entry.path().filename().string(), TempDir::read(entry.path().string())});
    std::string lf = defaultConfigWith({{4, "0"}, {29, "abc"}, {30, "-7"}});
    std::erase(lf, '\r');
    files.push_back({"LF only", lf});
    files.push_back({"mixed, a LF alone ending line 29", defaultConfigWith({{29, "A\nB"}, {30, "3"}})});
    files.push_back({"Ctrl-Z on line 12", defaultConfigWith({{12, "\x1A"}})});
    files.push_back({"line 10 empty", defaultConfigWith({{10, ""}})});
    files.push_back({"hex and signs", defaultConfigWith({{3, "$FFFF"}, {5, "+99999"}, {28, "-$10"}})});
    const std::string bin = std::filesystem::path(DODUV_BINARY).parent_path().string();
    const std::string withoutForce =
        "mapfile -t pairs < <(doduv --print old/VX.CFG); doduv --set \"${pairs[@]}\" new/VX.CFG";
    int refusedWithoutForce = 0;
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        fileIn("old", content);
        fileIn("new", defaultConfig());
        const ProcessResult print = doduv({"--print", "old/VX.CFG"});
        if (print.exitCode() == malformedNumber) continue;  // a file the reader refuses
        ASSERT_EQ(print.exitCode(), 0) << print.err;
        const bool editorsValues = doduv({"--check", "old/VX.CFG"}).exitCode() == 0;
        const auto run = [&](const std::string& copy) {
            return withTools("cd " + dir_.path() + " && PATH='" + bin + ":'$PATH bash -c '" + copy + "' 2>&1; echo $?");
        };
        if (!editorsValues) {
            const std::string refused = run(withoutForce);
            EXPECT_EQ(refused.substr(refused.rfind('\n', refused.size() - 2) + 1), "2\n") << refused;
            EXPECT_EQ(bytes("new/VX.CFG"), defaultConfig());
            ++refusedWithoutForce;
        }
        // The exit status last; before it, only what --print says of the old file's line ends.
        const std::vector<std::string> said = linesOf(run(readmesCopy));
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "0");
        for (size_t i = 0; i + 1 < said.size(); ++i)
            EXPECT_EQ(said[i].rfind("doduv: old/VX.CFG: line ends are ", 0), 0u) << said[i];
        EXPECT_EQ(doduv({"--print", "new/VX.CFG"}).out, print.out);
        EXPECT_EQ(doduv({"--print", "--json", "new/VX.CFG"}).out, doduv({"--print", "--json", "old/VX.CFG"}).out);
    }
    EXPECT_GE(refusedWithoutForce, 12) << "precondition: most of the files hold values no editor makes";
}

// Each value no editor makes, taken with --force and written as read, and refused without it.
TEST_F(SettingsCommand, ForceTakesValuesNoEditorMakes) {
    const struct {
        std::vector<std::string> pairs;
        std::string name, printed;                         // --get's answer after the set
        std::vector<std::pair<int, std::string>> written;  // the lines saved
    } cases[] = {
        {{"borderColor=0"}, "borderColor", "0", {{4, "0"}}},
        {{"dateColor=20"}, "dateColor", "20", {{8, "20"}}},
        {{"timeColor=-31073"}, "timeColor", "-31073", {{9, "-31073"}}},
        {{"pauseColor=black"}, "pauseColor", "0", {{3, "0"}}},
        {{"sortKey=x"}, "sortKey", "x", {{10, "x"}}},
        {{"sortKey=\"\\x0D\""}, "sortKey", "\"\\x0D\"", {{10, "\r"}}},
        {{"dirFormat=\"\\x1A\""}, "dirFormat", "\"\\x1A\"", {{11, "\x1A"}}},
        {{"dirFormat=\"\\x0A\""}, "dirFormat", "\"\\x0A\"", {{11, "\n"}}},
        {{"extColors.2.ext=\"ab\""}, "extColors.2.ext", "\"ab\"", {{29, "ab"}}},
        {{"extColors.2.ext=\"\\x00\\x00\\x00\\x00\\x00\"", "extColors.2.color=255"},
         "extColors.2.ext",
         "\"\\x00\\x00\\x00\\x00\\x00\"",
         {{29, std::string(5, '\0')}, {30, "255"}}},
        {{"extColors.3.color=7"}, "extColors.3.color", "7", {{32, "7"}}},
        {{"extColors.1.color=0"}, "extColors.1.color", "0", {{28, "0"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pairs.front());
        const std::string path = fileIn("case" + std::to_string(n++), defaultConfig());
        std::vector<std::string> args = {"--set"};
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        args.push_back(path);
        const ProcessResult refused = doduv(args);
        EXPECT_EQ(refused.exitCode(), 2);
        EXPECT_EQ(linesOf(refused.err).size(), 1u) << refused.err;
        EXPECT_EQ(bytes(path), defaultConfig());
        args.insert(args.begin() + 1, "--force");
        const ProcessResult set = doduv(args);
        EXPECT_EQ(set.exitCode(), 0) << set.err;
        EXPECT_EQ(doduv({"--get", c.name, path}).out, c.printed + "\n");
        EXPECT_EQ(bytes(path), savedDefault(c.written));
    }
}

// What no file can hold, nor give back as set, stays refused with --force.
TEST_F(SettingsCommand, ForceRefusesWhatNoFileCanHold) {
    const std::string path = fileIn("dir", defaultConfig());
    const struct {
        std::string pair, report;  // how standard error's line starts, after "doduv: "
    } cases[] = {
        {"extColors.2.ext=\"A\\x0DB\"",
         "extColors.2.ext: \"\\\"A\\\\x0DB\\\"\" holds byte 13 (CR), which ends the line"},
        {"extColors.2.ext=\"A\\x1A\"", "extColors.2.ext: \"\\\"A\\\\x1A\\\"\" holds byte 26 (Ctrl-Z), where reading"},
        {"extColors.2.ext=\"ABCDEF\"", "extColors.2.ext: \"\\\"ABCDEF\\\"\" is longer than the 5 characters a line"},
        {"extColors.1.ext=EXE", "extColors.1.ext: \"EXE\" is not <DIR>"},
        {"sortKey=NE", "sortKey: \"NE\" is not one character; allowed with --force: any one character"},
        {"sortKey=", "sortKey: \"\" is not one character"},
        {"borderColor=32768", "borderColor: \"32768\" is not a 16-bit number; allowed with --force: -32768 to 32767"},
        {"fooColor=1", "unknown setting \"fooColor\""},
    };
    for (const auto& c : cases) {
        const ProcessResult r = doduv({"--set", "--force", c.pair, path});
        EXPECT_EQ(r.exitCode(), 2) << c.pair;
        EXPECT_EQ(r.err.rfind("doduv: " + c.report, 0), 0u) << r.err;
        EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        EXPECT_EQ(bytes(path), defaultConfig()) << c.pair;
    }
}

// ---- names ----

TEST_F(SettingsCommand, NamesAreTakenInAnyCase) {
    const std::string path = fileIn("dir", defaultConfig());
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"bordercolor", "9"},
                                                                                      {"BORDERCOLOR", "9"},
                                                                                      {"EXTCOLORS.1.EXT", "\"<DIR>\""},
                                                                                      {"extcolors.30.Color", "0"}}) {
        const ProcessResult r = doduv({"--get", name, path});
        EXPECT_EQ(r.exitCode(), 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, value + "\n") << name;
    }
    const ProcessResult r = doduv({"--set", "--diff", "SORTKEY=e", "extcolors.2.EXT=exe", "EXTCOLORS.2.color=3", path});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out, "sortKey: N -> E\nextColors.2.ext: \"\" -> \"EXE\\x20\\x20\"\nextColors.2.color: 0 -> 3\n");
    EXPECT_EQ(bytes(path), savedDefault({{10, "E"}, {29, "EXE  "}, {30, "3"}}));
}

// A name no setting has is answered with the one meant, where one is near, in --get and --set alike.
TEST_F(SettingsCommand, ARefusedNameIsAnsweredWithTheNearestName) {
    const std::string path = fileIn("dir", defaultConfig());
    const std::string none = "; doduv --help and man doduv list every name";
    const struct {
        std::string name, answer;  // after "unknown setting \"NAME\""
    } cases[] = {
        {"bordrColor", "; did you mean borderColor?"},
        {"bordercolour", "; did you mean borderColor?"},
        {"sortkye", "; did you mean sortKey?"},
        {"SCREENPAUSE", "; did you mean screenPausing?"},
        {"extColors.2.colour", "; did you mean extColors.2.color?"},
        {"extColors.02.ext", "; did you mean extColors.2.ext?"},
        {"extColors.12", "; did you mean extColors.12.ext?"},
        {"sort", "; did you mean sortKey?"},
        {"extColors.31.color", ": extColors has entries 1 to 30, not 31"},
        {"EXTCOLORS.0.EXT", ": extColors has entries 1 to 30, not 0"},
        {"fooColor", none},
        {"zz", none},
        {"color", none},
    };
    for (const auto& c : cases)
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--get", c.name, path}, {"--set", c.name + "=1", path}}) {
            const ProcessResult r = doduv(args);
            EXPECT_EQ(r.exitCode(), 2) << c.name;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "doduv: unknown setting \"" + c.name + "\"" + c.answer + "\n");
            EXPECT_EQ(bytes(path), defaultConfig());
        }
}

// ---- --diff and --dry-run ----

// Python reads the JSON form back as the list of changes, each value as Python's repr,
// the old and new values given in --print --json's form.
const char* const changesOf = R"(
import json, sys
o = json.load(sys.stdin)
assert sorted(o) == ['changed', 'changes'] and isinstance(o['changed'], bool)
print('changed' if o['changed'] else 'unchanged')
for c in o['changes']:
    assert sorted(c) == ['name', 'new', 'old']
    print('%s: %r -> %r' % (c['name'], c['old'], c['new']))
)";

struct DiffCase {
    std::string what, content;
    std::vector<std::string> pairs;
    std::string lines;    // --diff's standard output
    std::string changes;  // the JSON form as changesOf prints it
    std::string written;  // the file after the --set; empty: as it was, untouched
    std::string note;     // standard error's line after --set, without "doduv: "
};

class Diff : public RoundTrip {
   protected:
    std::vector<DiffCase> cases() const {
        std::string lf = defaultConfig();
        std::erase(lf, '\r');
        return {
            {"a colour and the sort key",
             defaultConfig(),
             {"borderColor=yellow", "sortKey=e"},
             "borderColor: 9 -> 14\nsortKey: N -> E\n",
             "changed\nborderColor: 9 -> 14\nsortKey: 'N' -> 'E'\n",
             savedDefault({{4, "14"}, {10, "E"}}),
             ""},
            {"an entry made and a flag",
             defaultConfig(),
             {"extColors.2.ext=é", "extColors.2.color=blink-red", "showHidden=no"},
             "showHidden: yes -> no\nextColors.2.ext: \"\" -> \"\\x82\\x20\\x20\\x20\\x20\"\nextColors.2.color: 0 -> "
             "20\n",
             "changed\nshowHidden: True -> False\nextColors.2.ext: '' -> '\u00e9    '\nextColors.2.color: 0 -> 20\n",
             savedDefault({{16, "0"}, {29, "\x82    "}, {30, "20"}}),
             ""},
            {"values already so",
             defaultConfigWith({{4, " $09"}}),
             {"borderColor=lightblue", "sortKey=N"},
             "",
             "unchanged\n",
             "",
             ""},
            {"an odd value, with --force",
             defaultConfig(),
             {"--force", "sortKey=\"\\x0D\""},
             "sortKey: N -> \"\\x0D\"\n",
             "changed\nsortKey: 'N' -> '\\r'\n",
             savedDefault({{10, "\r"}}),
             ""},
            {"no value changed, but LF only",
             lf,
             {"borderColor=9"},
             "",
             "changed\n",
             savedDefault(),
             "line ends were LF only; saved with CR LF"},
        };
    }
    // --set run on case n's file, with words before the pairs.
    ProcessResult set(const DiffCase& c, int n, const std::vector<std::string>& options) {
        const std::string path = "case" + std::to_string(n) + "/VX.CFG";
        std::vector<std::string> args = {"--set"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        args.push_back(path);
        return doduv(args);
    }
    std::string changesPrinted(const std::string& json) {
        TempDir::write(file("json"), json);
        TempDir::write(file("changes.py"), changesOf);
        return withTools("python3 " + file("changes.py") + " <" + file("json") + " 2>&1");
    }
};

TEST_F(Diff, SetSaysWhatItChangedInPrintsFormsOrAsJson) {
    int n = 0;
    for (const DiffCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = "case" + std::to_string(n) + "/VX.CFG";
        const std::string said = c.note.empty() ? "" : "doduv: " + path + ": " + c.note + "\n";
        for (const bool json : {false, true}) {
            const auto before = stampOf(fileIn("case" + std::to_string(n), c.content));
            const ProcessResult r =
                set(c, n, json ? std::vector<std::string>{"--diff", "--json"} : std::vector<std::string>{"--diff"});
            EXPECT_EQ(r.exitCode(), 0) << r.err;
            EXPECT_EQ(r.err, said);
            EXPECT_EQ(json ? changesPrinted(r.out) : r.out, json ? c.changes : c.lines);
            EXPECT_EQ(bytes(path), c.written.empty() ? c.content : c.written);
            if (c.written.empty()) {
                EXPECT_EQ(stampOf(file(path)), before) << "written with nothing to change";
            }
        }
        ++n;
    }
}

// --dry-run says what --diff would and writes nothing: not the file, not its time, no
// other file; what it reads is the file a --set would change.
TEST_F(Diff, DryRunSaysWhatSetWouldAndWritesNothing) {
    int n = 0;
    for (const DiffCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = "case" + std::to_string(n) + "/VX.CFG";
        const std::string said =
            c.note.empty()
                ? ""
                : "doduv: " + path + ": line ends are LF only; VX reads such a file as zeros; a save writes CR LF\n";
        for (const bool json : {false, true}) {
            const auto before = stampOf(fileIn("case" + std::to_string(n), c.content));
            const ProcessResult r = set(
                c, n, json ? std::vector<std::string>{"--dry-run", "--json"} : std::vector<std::string>{"--dry-run"});
            EXPECT_EQ(r.exitCode(), 0) << r.err;
            EXPECT_EQ(r.err, said);
            EXPECT_EQ(json ? changesPrinted(r.out) : r.out, json ? c.changes : c.lines);
            EXPECT_EQ(bytes(path), c.content);
            EXPECT_EQ(stampOf(file(path)), before);
            EXPECT_EQ(namesIn(file("case" + std::to_string(n))), std::vector<std::string>{"VX.CFG"});
        }
        // --diff with it says the same.
        EXPECT_EQ(set(c, n, {"--dry-run", "--diff"}).out, c.lines);
        ++n;
    }
}

// Refused, --dry-run exits 2 as --set does; with no file anywhere it reports against the
// default file and makes none.
TEST_F(Diff, DryRunRefusesAsSetDoesAndMakesNoDefaultFile) {
    const std::string path = fileIn("dir", defaultConfig());
    const ProcessResult refused = doduv({"--set", "--dry-run", "sortKey=E", "borderColor=0", path});
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("doduv: borderColor: \"0\" is not a screen colour", 0), 0u) << refused.err;
    std::filesystem::remove_all(file("dir"));

    const std::vector<std::string> here = namesIn(dir_.path());
    ASSERT_EQ(std::count(here.begin(), here.end(), "VX.CFG"), 0) << "precondition: no VX.CFG here";
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"--set", "--dry-run", "sortKey=E", "borderColor=9"};
        if (json) args.push_back("--json");
        const ProcessResult r = doduv(args);
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(json ? changesPrinted(r.out) : r.out, json ? "changed\nsortKey: 'N' -> 'E'\n" : "sortKey: N -> E\n");
        EXPECT_EQ(r.err,
                  "doduv: no VX.CFG in the current directory or along PATH: --set would create one here with the "
                  "default values; nothing was created\n");
        std::filesystem::remove(file("json"));
        std::filesystem::remove(file("changes.py"));
        EXPECT_EQ(namesIn(dir_.path()), here);
    }
    // --set makes it, and --diff says the same of it, changed even with no value to change.
    ProcessResult r = doduv({"--set", "--diff", "--json", "sortKey=N"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(changesPrinted(r.out), "changed\n");
    EXPECT_EQ(bytes("VX.CFG"), defaultConfig());
}

// The calls a --dry-run makes change nothing and take no writer's lock: no open for
// writing, no rename, link or removal, no lock but a reader's. The same trace of a real
// --set shows each of those, so the trace is read right.
TEST_F(SettingsCommand, DryRunOpensNothingForWritingAndTakesNoWritersLock) {
    if (!haveTool("strace")) DODUV_SKIP("strace is not installed");
    TempDir::write(file("VX.CFG"), defaultConfig());
    const auto traceOf = [&](const std::string& options) {
        const std::string trace = file("trace");
        withTools("cd " + dir_.path() + " && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=%file,%desc -o " + trace +
                  " '" + DODUV_BINARY "' --set " + options + " sortKey=E >/dev/null 2>&1");
        // Each call that changes a file or takes a writer's lock, by its name, or by the flag
        // of an open or a lock that makes it one.
        std::vector<std::string> found;
        for (const std::string& line : linesOf(TempDir::read(trace))) {
            const size_t from = line.find_first_not_of("0123456789 "), open = line.find('(', from);
            if (from == std::string::npos || open == std::string::npos) continue;
            const std::string call = line.substr(from, open - from);
            for (const char* changing : {"rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat",
                                         "utimensat", "ftruncate", "fsync", "fdatasync", "fchmod", "fchown"})
                if (call == changing) found.push_back(call);
            if (call == "open" || call == "openat" || call == "fcntl" || call == "flock")
                for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "F_WRLCK", "LOCK_EX"})
                    if (line.find(flag) != std::string::npos) found.push_back(flag);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    const std::vector<std::string> set = traceOf("");
    for (const char* call : {"O_CREAT", "O_RDWR", "F_WRLCK", "rename"})
        EXPECT_NE(std::find(set.begin(), set.end(), call), set.end()) << "precondition: --set's trace shows " << call;
    ASSERT_EQ(bytes("VX.CFG"), savedDefault({{10, "E"}}));
    TempDir::write(file("VX.CFG"), defaultConfig());
    EXPECT_EQ(traceOf("--dry-run"), std::vector<std::string>{});
    EXPECT_EQ(bytes("VX.CFG"), defaultConfig());
}

// ---- --which ----

// The path the search takes, as it built it: the one --set then changes.
TEST_F(SettingsCommand, WhichPrintsThePathTheSearchTakes) {
    const struct {
        std::string what;
        std::vector<std::string> made;  // files holding the default file, directories for names ending in '/'
        std::string path;               // PATH
        std::string printed;            // empty: none found
    } cases[] = {
        {"in the current directory", {"VX.CFG", "bin/VX.CFG"}, "bin", "VX.CFG"},
        {"along PATH, relative", {"bin/VX.CFG"}, "none:bin", "bin/VX.CFG"},
        {"along PATH, absolute", {"b i n/é/VX.CFG"}, file("b i n/é/"), file("b i n/é/VX.CFG")},
        {"a directory named VX.CFG passed over", {"VX.CFG/", "bin/VX.CFG"}, "bin", "bin/VX.CFG"},
        {"none", {"bin/"}, "bin", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& made : c.made)
            if (made.back() == '/')
                std::filesystem::create_directories(file(made));
            else
                fileIn(std::filesystem::path(made).parent_path().string(), defaultConfig(),
                       std::filesystem::path(made).filename().string());
        const std::vector<std::string> env = {"PATH=" + c.path};
        const std::vector<std::string> before = namesIn(dir_.path());
        const ProcessResult r = doduv({"--which"}, env);
        EXPECT_EQ(namesIn(dir_.path()), before) << "--which made something";
        if (c.printed.empty()) {
            EXPECT_EQ(r.exitCode(), 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "doduv: no VX.CFG in the current directory or along PATH; nothing was created (error 2)\n");
        } else {
            EXPECT_EQ(r.exitCode(), 0) << r.err;
            EXPECT_EQ(r.out, c.printed + "\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(doduv({"--set", "sortKey=D"}, env).exitCode(), 0);
            EXPECT_EQ(TempDir::read(c.printed[0] == '/' ? c.printed : file(c.printed)), savedDefault({{10, "D"}}));
        }
        for (const std::string& name : namesIn(dir_.path())) std::filesystem::remove_all(file(name));
    }
}

// A line feed in a directory's name would make a script read two paths, so the path is not
// printed: the report names it, escaped, with an exit code of its own.
TEST_F(SettingsCommand, WhichRefusesAPathHoldingAControlCharacter) {
    for (const std::string dir : {"two\nlines", "tab\there", "esc\x1B[31m"}) {
        fileIn(dir, defaultConfig());
        const ProcessResult r = doduv({"--which"}, {"PATH=" + dir});
        EXPECT_EQ(r.exitCode(), pathNotPrintable) << escapedForReport(dir);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "doduv: " + escapedForReport(dir) +
                             "/VX.CFG: the path holds a control character, which a script would misread; not printed "
                             "(error 58)\n");
    }
}

}  // namespace
}  // namespace doduv::test
