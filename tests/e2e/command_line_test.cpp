// The real binary from outside, without a terminal: -h/--help, -V/--version, bad
// arguments, no terminal at all, the man page, the README's command line run as it
// stands, and what cmake --install puts where.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ending/exit_codes.h"
#include "settings/config_writer.h"
#include "settings/setting_fields.h"
#include "shell/title_screen.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/setting_records.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using Outcome = test::ProcessResult;

// noTerminal starts it in a session of its own, which has no controlling terminal.
Outcome run(const std::vector<std::string>& argv, bool noTerminal = false) {
    // The directory and the environment are left empty for each call that goes through here; a
    // test that needs to set either calls test::runProcess itself, as the README test does for
    // HOME and PATH.
    return test::runProcess(argv, {.dir = "", .env = {}, .noTerminal = noTerminal});
}

// Counts newlines, so a last line without one is not counted: "a\nb" gives 1.
int lineCount(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Without a newline find gives npos, and substr then returns the whole text.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// The path is built from DODUV_SOURCE_DIR, so the read does not depend on which directory a test
// runs in.
std::string sourceFile(const std::string& name) {
    return test::TempDir::read(std::string(DODUV_SOURCE_DIR) + "/" + name);
}

// Every option the program takes, in both spellings; the usage must name them all.
const std::vector<std::string> everyOption = {
    "-h",     "--help",    "-V",      "--version", "--print", "--json",       "--get",      "--set",
    "--diff", "--dry-run", "--force", "--check",   "--which", "--completion", "--no-mouse", "--show-cursor"};

// Compared byte for byte, both at the head of the help and after the report line of a usage error,
// so a change of spacing or order in the program has to be made here too.
const std::string usage =
    "Usage: doduv [--no-mouse] [--show-cursor] [FILE]\n"
    "       doduv --print [--json] [FILE]\n"
    "       doduv --get NAME [FILE]\n"
    "       doduv --set [--force] NAME=VALUE... [--] [FILE]\n"
    "       doduv --set --diff|--dry-run [--json] [--force] NAME=VALUE... [--] [FILE]\n"
    "       doduv --check [FILE]\n"
    "       doduv --which\n"
    "       doduv --completion bash|zsh|fish\n"
    "       doduv -h | --help | -V | --version\n";

// The options a text names: each "-x" or "--word" that does not continue a longer word.
std::vector<std::string> optionsIn(const std::string& text) {
    std::vector<std::string> found;
    // The loop header has no step of its own: each way through the body must move i forward, or
    // the same '-' is found again without end.
    for (size_t i = 0; (i = text.find('-', i)) != std::string::npos;) {
        // A hyphen after a letter, a digit or another hyphen belongs to a longer word, as in
        // "full-screen". One after a blank, '[' or '|' starts an option, so "--diff|--dry-run"
        // gives both. The cast keeps isalnum from getting a negative char, which is undefined.
        if (i > 0 && (std::isalnum(uint8_t(text[i - 1])) || text[i - 1] == '-')) {
            ++i;
            continue;
        }
        // Steps over one or two leading hyphens. At the last character compare sees just the one
        // that is left, so it does not read past the end.
        size_t end = i + (text.compare(i, 2, "--") == 0 ? 2 : 1);
        while (end < text.size() && (std::isalnum(uint8_t(text[end])) || text[end] == '-')) ++end;
        // Drops what has no name: a lone "-" ends at i + 1, and a bare "--", as in "[--]", ends in
        // a hyphen. A word that ends in a hyphen is dropped as well.
        if (end > i + 1 && text[end - 1] != '-') found.push_back(text.substr(i, end - i));
        i = end;
    }
    // Sorted and without repeats, the result can be compared with sorted(everyOption) whatever the
    // order or number of mentions in the text, and it meets the sorted order that std::includes
    // needs.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Works on a copy, so the constant everyOption keeps its own order.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A man page section as man renders it: from its heading to the next one.
std::string sectionOf(const std::string& page, const std::string& heading) {
    // The heading has to fill a line of its own, so the same word inside a sentence does not
    // match. The result starts with this newline, which lets callers search it for "\n" plus the
    // start of a line.
    const size_t from = page.find("\n" + heading + "\n");
    // A missing heading gives an empty text, in which the callers' searches then fail.
    if (from == std::string::npos) return "";
    // The index of the newline that ends the heading line, from which the loop goes on.
    size_t to = from + heading.size() + 1;
    // Goes from newline to newline while the next line is blank or indented. It stops at the
    // newline before a line that starts in the first column, which is the next heading, or at the
    // end of the page.
    while ((to = page.find('\n', to + 1)) != std::string::npos && to + 1 < page.size() &&
           (page[to + 1] == ' ' || page[to + 1] == '\n')) {
    }
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Every name the settings commands take, the table's as its pattern.
std::vector<std::string> settingNames() {
    std::vector<std::string> names;
    // Fields with an entry number other than 0 are left out, as the two patterns below stand for
    // them: the help and the man page are searched for the literal "extColors.N.ext", not for a
    // name per entry.
    for (const SettingField& f : settingFields())
        if (f.entry == 0) names.push_back(f.name);
    names.insert(names.end(), {"extColors.N.ext", "extColors.N.color"});
    return names;
}

// The version the title screen shows, "VX Configuration Program v1.05".
std::string titleVersion() {
    const std::string title = programTitle;
    // Takes what follows the last " v", so "VX Configuration Program v1.05" gives "1.05". The
    // title has to contain " v" for this to work.
    return title.substr(title.rfind(" v") + 2);
}

TEST(CommandLine, HelpAndVersionInBothSpellingsGoToStandardOutput) {
    for (const std::string option : {"--help", "-h"}) {
        const Outcome r = run({DODUV_BINARY, option});
        EXPECT_EQ(r.exitCode(), 0) << option;
        EXPECT_EQ(r.err, "") << option;
        // The extra character checks that a blank line parts the usage from the explanations after
        // it.
        EXPECT_EQ(r.out.substr(0, usage.size() + 1), usage + "\n") << option;
        EXPECT_EQ(optionsIn(usage), sorted(everyOption)) << "the usage names every option";
        // Reads the whole output, so an option mentioned in passing counts too. The quoted "-" in
        // the text about FILE adds nothing, because optionsIn drops a lone hyphen.
        EXPECT_EQ(optionsIn(r.out), sorted(everyOption)) << "the help explains every option and no other";
        // These patterns cannot be met by the usage block: its lines are indented by seven blanks,
        // not two, and there "--set --diff" is followed by '|', not by a blank.
        for (const char* example :
             {"\n  doduv --set ", "doduv --set --diff ", "\n  doduv --print ", "\n  doduv --get "})
            EXPECT_NE(r.out.find(example), std::string::npos) << example;
        // The size is in bytes, so a character of several bytes would count more than once towards
        // the 80.
        for (const std::string& line : test::linesOf(r.out)) EXPECT_LE(line.size(), 80u) << line;
        EXPECT_NE(r.out.find("man doduv"), std::string::npos) << r.out;
        for (const std::string& name : settingNames()) EXPECT_NE(r.out.find(name), std::string::npos) << name;
        EXPECT_NE(r.out.find("\"-\" is the file named -, not\nstandard input"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Options may come before or after FILE."), std::string::npos) << r.out;
    }
    for (const std::string option : {"--version", "-V"}) {
        const Outcome r = run({DODUV_BINARY, option});
        EXPECT_EQ(r.exitCode(), 0) << option;
        EXPECT_EQ(r.err, "") << option;
        ASSERT_EQ(lineCount(r.out), 3) << r.out;
        EXPECT_EQ(firstLine(r.out), "doduv " + titleVersion()) << option;
        // 37 is the length of the expected line, 36 characters and its newline.
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 37), "Copyright (c) 2026 The doduv authors\n") << r.out;
        // Run from the build tree, where no install put the licence: no file is named.
        EXPECT_EQ(r.out.substr(r.out.find("MIT License")),
                  "MIT License: free to use, change and share, with NO WARRANTY.\n");
    }
}

TEST(CommandLine, BadArgumentsGiveUsageOnStandardErrorAndExitTwo) {
    struct Case {
        std::vector<std::string> args;
        // Without the newline, which the comparison below adds before the usage.
        std::string report;  // the first line on standard error
    };
    // The rows also fix how words are sorted into kinds. Short options do not combine ("-hV") and
    // case counts ("-H"). Another option is not taken as the NAME after --get. Help does not win
    // over a second mode ("--print", "-h"). After "--" a word is a FILE even if it holds '=', so
    // "--set -- borderColor=9" has no pair left, and without "--" a word that lacks '=' is a FILE,
    // so "borderColor" and "9" are two.
    const std::vector<Case> cases = {
        {{"-x"}, "doduv: unknown option \"-x\""},
        {{"--helpx"}, "doduv: unknown option \"--helpx\""},
        {{"--HELP"}, "doduv: unknown option \"--HELP\""},
        {{"-H"}, "doduv: unknown option \"-H\""},
        {{"-v"}, "doduv: unknown option \"-v\""},
        {{"-hV"}, "doduv: unknown option \"-hV\""},
        {{"--get=sortKey"}, "doduv: unknown option \"--get=sortKey\""},
        {{"-\x1b[31m"}, "doduv: unknown option \"-\\x1b[31m\""},
        // Reordering characters shown as escapes; an argument of any length quoted in 60 characters.
        {{"-\u202Ex\u2069\u061C"}, "doduv: unknown option \"-\\u202ex\\u2069\\u061c\""},
        {{"--" + std::string(100000, 'x')}, "doduv: unknown option \"--" + std::string(58, 'x') + "\"..."},
        {{"a.cfg", "\u2028.cfg"}, "doduv: one FILE at a time, not \"a.cfg\" and \"\\u2028.cfg\""},
        {{"--help", "extra"}, "doduv: unexpected argument \"extra\""},
        {{"--version", "--", "VX.CFG"}, "doduv: unexpected argument \"VX.CFG\""},
        {{"--version", "--help"}, "doduv: \"--version\" and \"--help\": one mode at a time"},
        {{"--print", "--set", "borderColor=9"}, "doduv: \"--print\" and \"--set\": one mode at a time"},
        {{"--check", "--get", "sortKey"}, "doduv: \"--check\" and \"--get\": one mode at a time"},
        {{"--print", "-h"}, "doduv: \"--print\" and \"-h\": one mode at a time"},
        {{"-h", "-h"}, "doduv: \"-h\" given twice"},
        {{"--print", "--json", "--json"}, "doduv: \"--json\" given twice"},
        {{"--get"}, "doduv: --get needs the NAME of a setting"},
        {{"--get", "--print"}, "doduv: --get needs the NAME of a setting"},
        {{"--json"}, "doduv: --json goes with --print, or with --set and --diff or --dry-run"},
        {{"--set", "--json", "sortKey=E"}, "doduv: --json goes with --print, or with --set and --diff or --dry-run"},
        {{"--diff", "sortKey=E"}, "doduv: --diff goes with --set only"},
        {{"--print", "--dry-run"}, "doduv: --dry-run goes with --set only"},
        {{"--force", "--get", "sortKey"}, "doduv: --force goes with --set only"},
        {{"--set", "--diff", "--diff", "sortKey=E"}, "doduv: \"--diff\" given twice"},
        {{"--which", "VX.CFG"}, "doduv: --which takes no FILE: it names the one the search finds, not \"VX.CFG\""},
        {{"--which", "--", "-"}, "doduv: --which takes no FILE: it names the one the search finds, not \"-\""},
        {{"--which", "--json"}, "doduv: --json goes with --print, or with --set and --diff or --dry-run"},
        {{"--completion"}, "doduv: --completion needs the SHELL to complete in: bash, zsh or fish"},
        {{"--completion", "tcsh"}, "doduv: no completion for \"tcsh\"; bash, zsh or fish"},
        {{"--completion", "bash", "zsh"}, "doduv: unexpected argument \"zsh\""},
        {{"--completion", "--print"}, "doduv: --completion needs the SHELL to complete in: bash, zsh or fish"},
        {{"--no-mouse", "--no-mouse"}, "doduv: \"--no-mouse\" given twice"},
        {{"--print", "--no-mouse"}, "doduv: --no-mouse goes with the editor only"},
        {{"--show-cursor", "--show-cursor"}, "doduv: \"--show-cursor\" given twice"},
        {{"--check", "--show-cursor"}, "doduv: --show-cursor goes with the editor only"},
        {{"--get", "sortKey", "--json"}, "doduv: --json goes with --print, or with --set and --diff or --dry-run"},
        {{"--set"}, "doduv: --set needs at least one NAME=VALUE"},
        {{"--set", "--", "borderColor=9"}, "doduv: --set needs at least one NAME=VALUE"},
        {{"--set", "borderColor", "9"},
         "doduv: one FILE at a time, not \"borderColor\" and \"9\" (a NAME=VALUE pair holds '=')"},
        {{"a.cfg", "b.cfg"}, "doduv: one FILE at a time, not \"a.cfg\" and \"b.cfg\""},
        {{"--print", "a.cfg", "--", "b=c"}, "doduv: one FILE at a time, not \"a.cfg\" and \"b=c\""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a file left behind is reported against the case that made
        // it.
        test::TempDir dir;
        std::vector<std::string> argv = {DODUV_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome r = run(argv);
        EXPECT_EQ(r.exitCode(), 2) << c.report;
        EXPECT_EQ(r.out, "") << c.report;
        // The whole of standard error is compared: the report, the usage and the hint, with
        // nothing before, between or after them.
        EXPECT_EQ(r.err, c.report + "\n" + usage + "Try \"doduv --help\" for more.\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.report << ": a usage error created a file";
    }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
    // Writes to /dev/full fail with ENOSPC, which stands in for a full disk. Not every system has
    // the device.
    if (!std::filesystem::exists("/dev/full")) DODUV_SKIP("no /dev/full");
    for (const char* option : {"--help", "--version"}) {
        // The word after the script becomes the shell's $0, so the binary's path needs no quoting
        // of its own. With exec the program replaces the shell, and the exit code read below is
        // the program's.
        const Outcome r = run({"sh", "-c", std::string("exec \"$0\" ") + option + " >/dev/full", DODUV_BINARY});
        // The exit code is the errno of the failed write, the same number that the message gives
        // in brackets.
        EXPECT_EQ(r.exitCode(), ENOSPC) << option;
        EXPECT_EQ(r.err, "doduv: cannot write to standard output: No space left on device (error 28)\n") << option;
    }
}

TEST(CommandLine, WithoutATerminalSaysSoAndWritesNothing) {
    test::TempDir dir;
    const Outcome r = run({DODUV_BINARY}, true);
    // Checked first because a process ended by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(r.exitCode(), 1) << "the code for no usable terminal";
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no screen output may leak to standard output";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no VX.CFG may be created";
}

TEST(ManPage, RendersWithoutWarnings) {
    if (system("command -v man >/dev/null 2>&1") != 0) DODUV_SKIP("man is not installed");
    const std::string page = std::string(DODUV_SOURCE_DIR) + "/doduv.1";
    // Set in the test's own environment, since run passes no variables, and removed afterwards so
    // that later tests do not see it. The fixed width keeps the line breaks the same whatever
    // terminal the tests run from.
    setenv("MANWIDTH", "80", 1);
    const Outcome r = run({"man", "--warnings", "-l", page});
    unsetenv("MANWIDTH");
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    // Formatting warnings go to standard error and need not change man's exit code, so the output
    // there has to be empty as well.
    EXPECT_EQ(r.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "SETTINGS", "FILES", "KEYS", "MOUSE", "EXIT STATUS",
                                "ENVIRONMENT", "EXAMPLES", "BUGS"})
        EXPECT_NE(r.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    for (const char* word :
         {"VX.CFG", "PATH", "ESCDELAY", "TERMINFO", "LC_ALL", "Save Changes?", "Select Color", "Main menu", "LICENSE"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    const size_t synopsis = r.out.find("\nSYNOPSIS\n"), description = r.out.find("\nDESCRIPTION\n");
    // Fails if SYNOPSIS is missing too, as npos is the largest size_t. The slice between the two
    // headings keeps an option explained further down from hiding its absence in the synopsis.
    ASSERT_LT(synopsis, description);
    EXPECT_EQ(optionsIn(r.out.substr(synopsis, description - synopsis)), sorted(everyOption));

    const std::string settings = sectionOf(r.out, "SETTINGS");
    // Searched in this section alone, so a name used in an example elsewhere does not count as
    // documented.
    for (const std::string& name : settingNames()) EXPECT_NE(settings.find(name), std::string::npos) << name;
    // --check's paragraph goes on at its own indent after the example it holds.
    const std::string options = sectionOf(r.out, "OPTIONS");
    // The option as a heading of its own, alone on its line after seven blanks; a mention within a
    // sentence does not match.
    const size_t check = options.find("\n       --check\n");
    ASSERT_NE(check, std::string::npos) << options;
    // Fourteen blanks put the first character of the text in column 15.
    const std::string indent(14, ' ');
    for (const char* words : {"Read", "doduv: VX.CFG: line 4:", "Exit"})
        EXPECT_NE(options.find("\n" + indent + words, check), std::string::npos) << words << " not at column 15";
    // Looks in EXAMPLES alone, because the synopsis names these modes as well and would satisfy a
    // search of the whole page.
    const std::string examples = sectionOf(r.out, "EXAMPLES");
    for (const char* mode : {"doduv ~/", "doduv --print ", "--json", "doduv --get ", "doduv --set ", "doduv --check "})
        EXPECT_NE(examples.find(mode), std::string::npos) << "no example of " << mode;
}

// The README's "## Command line": its synopsis names every option, and its examples,
// run in bash as shown (with ~ a home of their own), print what the README shows them
// printing, and the copy example gives the new file every setting of the old, even an
// extension with a blank between two characters and values no editor makes.
TEST(Readme, CommandLineNamesEveryOptionAndItsExamplesDoWhatItShows) {
    const std::string readme = sourceFile("README.md");
    const size_t from = readme.find("\n## Command line\n");
    ASSERT_NE(from, std::string::npos);
    // If no further "## " heading follows, the length becomes npos - from, which is past the end,
    // and substr stops at the end of the file.
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    const std::vector<std::string> named = optionsIn(section), every = sorted(everyOption);
    // A one-way check: the section may name options of other commands, so it has to include
    // everyOption but need not equal it.
    EXPECT_TRUE(std::includes(named.begin(), named.end(), every.begin(), every.end()));

    // Each "    $ command" with the indented lines after it: what it prints.
    std::vector<std::pair<std::string, std::string>> examples;
    std::stringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        // Tested before the plain indent, since a command line starts with four blanks too. "    $
        // doduv --get sortKey" starts an example with the command "doduv --get sortKey", and a
        // line "    N" below it adds "N\n" to what is expected. Blank lines, and text before the
        // first command, are passed over.
        if (line.rfind("    $ ", 0) == 0)
            examples.push_back({line.substr(6), ""});
        else if (examples.empty() || line.empty())
            continue;
        else if (line.rfind("    ", 0) == 0)
            examples.back().second += line.substr(4) + "\n";
        else
            break;  // the text after the block
    }
    // Without this a README whose examples are laid out differently would leave the list empty,
    // and the loop that runs them would pass having run nothing.
    ASSERT_GE(examples.size(), 3u) << section;
    const auto copy = std::find_if(examples.begin(), examples.end(),
                                   [](const auto& e) { return e.first.find("new/VX.CFG") != std::string::npos; });
    ASSERT_NE(copy, examples.end()) << "no copy example";

    test::TempDir home;
    // Values no editor makes as well, which the copy takes with --force.
    Settings old = test::recordsOfEveryValue()[0];
    old.borderColor = 0;
    old.sortKey = 'x';
    old.entry(3) = {"ab", 0};
    // Guards the test's own data: without such an extension the copy example could pass and show
    // nothing about blanks inside a value.
    ASSERT_NE(formatConfig(old).find("A B"), std::string::npos) << "the old file needs an inner blank";
    for (const char* dir : {"/dos/vx", "/old", "/new"}) std::filesystem::create_directories(home.path() + dir);
    test::TempDir::write(home.path() + "/dos/vx/VX.CFG", test::defaultConfig());
    // The target starts with the defaults, which differ from the old file, so a copy that changes
    // nothing fails the last check.
    test::TempDir::write(home.path() + "/new/VX.CFG", test::defaultConfig());
    test::TempDir::write(home.path() + "/old/VX.CFG", formatConfig(old));
    // Put first on PATH, so that the plain "doduv" of the examples is the binary under test and
    // not an installed one.
    const std::string bin = std::filesystem::path(DODUV_BINARY).parent_path();
    // The examples share one home and run in the README's order, so a later one sees the files as
    // the earlier ones left them.
    for (const auto& [command, prints] : examples) {
        const Outcome r =
            test::runProcess({"/bin/bash", "-c", "cd \"$HOME\" && " + command},
                             {.dir = "", .env = {"HOME=" + home.path(), "PATH=" + bin + ":/usr/bin:/bin"}});
        EXPECT_EQ(r.exitCode(), 0) << command << "\n" << r.err;
        EXPECT_EQ(r.out, prints) << command;
    }
    // Read after the last example, so one that follows the copy must leave this file as it was.
    // The comparison is of the whole file, not of single settings.
    EXPECT_EQ(test::TempDir::read(home.path() + "/new/VX.CFG"), formatConfig(old)) << copy->first;
}

// The page's header carries the program's version and the date of the release the
// package changelog names last, so neither goes stale when the version moves.
TEST(ManPage, CarriesTheVersionAndTheDateOfTheLatestRelease) {
    const std::string page = sourceFile("doduv.1"), changelog = sourceFile("packaging/changelog");
    // The first entry: "doduv (1.05) unstable; ...", signed
    // " -- The doduv authors <address>  Thu, 24 Dec 2026 12:00:00 +0000".
    EXPECT_EQ(firstLine(changelog).rfind("doduv (" + titleVersion() + ") ", 0), 0u) << firstLine(changelog);
    // Starts at the first signature line, where ">  " closes the address, so the date begins three
    // characters further on. Without a signature the inner find gives npos, the outer one does
    // too, and the next line reports it.
    const size_t date = changelog.find(">  ", changelog.find("\n -- "));
    ASSERT_NE(date, std::string::npos) << changelog;
    int day = 0, year = 0;
    // Three letters and the closing zero, which matches the limit in "%3s".
    char month[4] = {};
    // "%*3s," reads the weekday and its comma without storing them, and a skipped field is not
    // counted, hence 3 and not 4.
    ASSERT_EQ(std::sscanf(changelog.c_str() + date + 3, "%*3s, %d %3s %d", &day, month, &year), 3);
    // Each name takes three characters, so the position gives the number: "Mar" is at 6, and 6 / 3
    // + 1 = 3.
    const size_t monthNumber = std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month) / 3 + 1;
    char th[120];
    // Month and day are padded to two digits, so the fifth of March ends in "-03-05". The newlines
    // at both ends make the match a whole line of the page.
    std::snprintf(th, sizeof th, "\n.TH DODUV 1 \"%04d-%02zu-%02d\" \"doduv %s\" \"User Commands\"\n", year,
                  monthNumber, day, titleVersion().c_str());
    EXPECT_NE(page.find(th), std::string::npos) << "the man page's header is not:" << th;
}

// EXIT STATUS gives a paragraph to each number of the table of exit codes, and to no
// other: a code added, renumbered or dropped in the program shows here.
TEST(ManPage, ExitStatusListsEveryNumberOfTheTableOfExitCodes) {
    const std::string page = sourceFile("doduv.1");
    // If this is the last section, to is npos and the substr below runs to the end of the page.
    const size_t from = page.find("\n.SH EXIT STATUS\n"), to = page.find("\n.SH ", from + 1);
    ASSERT_NE(from, std::string::npos);
    std::set<int> documented;
    std::stringstream section(page.substr(from, to - from));
    // Takes a line as a number when it follows ".TP" directly and has nothing but digits after ".B
    // ": ".B 28" gives 28, while a bold word is passed over. The size test matters because all_of
    // is true for an empty range, and stoi would throw on it.
    for (std::string line, previous; std::getline(section, line); previous = line)
        if (previous == ".TP" && line.rfind(".B ", 0) == 0 && line.size() > 3 &&
            std::all_of(line.begin() + 3, line.end(), [](char c) { return std::isdigit(uint8_t(c)) != 0; }))
            documented.insert(std::stoi(line.substr(3)));
    std::set<int> table;
    // A set, so codes that share a number need one paragraph between them.
    for (const ExitCode& c : exitCodes) table.insert(c.number);
    EXPECT_EQ(documented, table);
}

// The Debian package's layout: the licence as copyright, found from the binary's own place.
TEST(Version, NamesThePackagesCopyrightFile) {
    test::TempDir root;
    const std::string usr = root.path() + "/usr", docs = usr + "/share/doc/doduv";
    std::filesystem::create_directories(usr + "/bin");
    std::filesystem::create_directories(docs);
    // The program is copied because it looks for the licence from where it lies itself; run from
    // the build tree it would not look under this root.
    std::filesystem::copy_file(DODUV_BINARY, usr + "/bin/doduv");
    // Run while the directory exists but is still empty, which shows that the file, not its
    // directory, decides whether a path is named.
    const std::string without = run({usr + "/bin/doduv", "-V"}).out;
    EXPECT_EQ(without.substr(without.find("MIT")), "MIT License: free to use, change and share, with NO WARRANTY.\n");
    test::TempDir::write(docs + "/copyright", sourceFile("LICENSE"));
    const Outcome r = run({usr + "/bin/doduv", "-V"});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.out.substr(r.out.find("MIT")),
              "MIT License: free to use, change and share, with NO WARRANTY; see " + docs + "/copyright.\n");
}

// What cmake --install puts where, under the destinations this build was configured with.
TEST(Install, PutsBinaryManPageAndLicenceInPlace) {
    // Prints the full path and a newline, or nothing when cmake is not found; the newline is cut
    // off where the path is used.
    const std::string cmake = run({"sh", "-c", "command -v cmake"}).out;
    if (cmake.empty()) DODUV_SKIP("cmake is not on PATH");
    for (const char* dir : {DODUV_INSTALL_BINDIR, DODUV_INSTALL_MANDIR, DODUV_INSTALL_DOCDIR})
        ASSERT_FALSE(std::filesystem::path(dir).is_absolute()) << dir << ": an absolute destination ignores --prefix";
    test::TempDir prefix;  // empties PATH, hence the full name above
    // The install is run on the directory that holds the binary, so the binary has to lie at the
    // top of the build tree.
    const std::string buildDir = std::filesystem::path(DODUV_BINARY).parent_path();
    const Outcome r = run({cmake.substr(0, cmake.size() - 1), "--install", buildDir, "--prefix", prefix.path()});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
    // The destination macros are string literals, which the compiler joins with the literals next
    // to them.
    const std::string bin = prefix.path() + "/" DODUV_INSTALL_BINDIR "/doduv";
    const std::string version = run({bin, "--version"}).out;
    EXPECT_EQ(firstLine(version), "doduv " + titleVersion());
    // The installed program has to name the licence under this prefix, a directory made for the
    // test, so the path cannot be one fixed when it was built.
    EXPECT_NE(version.find("; see " + prefix.path() + "/" DODUV_INSTALL_DOCDIR "/LICENSE.\n"), std::string::npos)
        << version;
    // The installed page and licence are compared byte for byte with the source files, so an
    // install step that altered them would show.
    EXPECT_EQ(test::TempDir::read(prefix.path() + "/" DODUV_INSTALL_MANDIR "/man1/doduv.1"), sourceFile("doduv.1"));
    EXPECT_EQ(test::TempDir::read(prefix.path() + "/" DODUV_INSTALL_DOCDIR "/LICENSE"), sourceFile("LICENSE"));
}

}  // namespace
}  // namespace doduv
