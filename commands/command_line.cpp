/*
 * Turns the program's arguments into a CommandLine, or into a problem text for the user, and
 * composes the --help text. One table, options, drives both: parsing finds an option's row in it
 * and stores through the row's flag pointer or mode, and the help prints the rows in order.
 * Parsing first walks the arguments, gathering mode, flags and operands, and only then checks how
 * they fit together, so a flag may come before the mode it belongs to.
 */
#include "commands/command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/report_escaping.h"
#include "commands/completion.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

namespace doduv {

// Written by hand, apart from the options table: a change to an option's syntax has to be made in
// both.
const char* const usageText =
    "Usage: doduv [--no-mouse] [--show-cursor] [FILE]\n"
    "       doduv --print [--json] [FILE]\n"
    "       doduv --get NAME [FILE]\n"
    "       doduv --set [--force] NAME=VALUE... [--] [FILE]\n"
    "       doduv --set --diff|--dry-run [--json] [--force] NAME=VALUE... [--] [FILE]\n"
    "       doduv --check [FILE]\n"
    "       doduv --which\n"
    "       doduv --completion bash|zsh|fish\n"
    "       doduv -h | --help | -V | --version\n";

namespace {

constexpr ModeSet withSet = modeBit(Mode::set);

// clang-format off
constexpr Option options[] = {
    {.longName = "--print", .mode = Mode::print,
     .help = "print every setting, one NAME=VALUE line each, in file order"},
    {.longName = "--json", .flag = &CommandLine::json, .goesWith = modeBit(Mode::print) | withSet,
     .goesWithText = "with --print, or with --set and --diff or --dry-run",
     .help = "print one JSON object: with --print every setting, with --diff\nor --dry-run the changes"},
    {.longName = "--get", .mode = Mode::get, .argument = OptionArgument::settingName, .argumentName = "NAME",
     .help = "print one setting's value, as --print shows it"},
    {.longName = "--set", .mode = Mode::set, .argument = OptionArgument::pairs, .argumentName = "NAME=VALUE...",
     .help = "change settings and save them, all or none; values already\nas given write nothing"},
    {.longName = "--diff", .flag = &CommandLine::diff, .goesWith = withSet, .goesWithText = "with --set only",
     .help = "with --set: print NAME: OLD -> NEW for each value it changes"},
    {.longName = "--dry-run", .flag = &CommandLine::dryRun, .goesWith = withSet, .goesWithText = "with --set only",
     .help = "with --set: print what --diff would, and write nothing"},
    {.longName = "--force", .flag = &CommandLine::force, .goesWith = withSet, .goesWithText = "with --set only",
     .help = "with --set: take every value --print prints from any file,\neven one no editor makes"},
    {.longName = "--check", .mode = Mode::check,
     .help = "list each value no editor would have made, with its line, and\nexit 1; exit 0 when there is none"},
    {.longName = "--which", .mode = Mode::which,
     .help = "print the path of the VX.CFG the search finds, creating none"},
    {.longName = "--completion", .mode = Mode::completion, .argument = OptionArgument::shellName,
     .argumentName = "SHELL", .help = "print the completion script for bash, zsh or fish"},
    {.longName = "--no-mouse", .flag = &CommandLine::noMouse, .goesWith = modeBit(Mode::edit),
     .goesWithText = "with the editor only",
     .help = "the editor leaves mouse clicks to the terminal (its own text\nselection); DODUV_MOUSE=0 in the "
             "environment does the same"},
    {.longName = "--show-cursor", .flag = &CommandLine::showCursor, .goesWith = modeBit(Mode::edit),
     .goesWithText = "with the editor only",
     .help = "the editor shows its cursor, which stands on the selected item\nfor screen readers and braille; "
             "DODUV_SHOW_CURSOR=1 the same"},
    {.longName = "--", .help = "what follows is FILE, even holding '=' or starting with '-'"},
    {.shortName = "-h", .longName = "--help", .mode = Mode::help, .help = "print this help and exit"},
    {.shortName = "-V", .longName = "--version", .mode = Mode::version, .help = "print the version and exit"},
};
// clang-format on

const Option& optionWithFlag(bool CommandLine::*flag) {
    // The flag must belong to a row of options, since the search result is dereferenced without a
    // look at the end.
    return *std::find_if(std::begin(options), std::end(options), [&](const Option& o) { return o.flag == flag; });
}

// An argument that is no option, kept until the mode is known: a=b is a pair under --set but a
// file name under --print.
struct Operand {
    std::string text;
    bool afterOptions;  // came after "--": never an option or a pair
};

// --help's two columns: the option, then its text at column 19, or on the lines below
// when the option is too long for the first column.
std::string optionsHelp() {
    constexpr size_t textColumn = 18;
    const std::string indent(textColumn, ' ');
    std::string out;
    for (const Option& o : options) {
        std::string synopsis = "  ";
        if (o.shortName) synopsis += std::string(o.shortName) + ", ";
        synopsis += o.longName;
        if (o.argumentName) synopsis += std::string(" ") + o.argumentName;
        out += synopsis;
        // Strictly less, so at least one blank parts the columns: "  -h, --help" is 12 long and
        // gets 6 blanks, while "  --completion SHELL" is 20 long and has its text on the next
        // line.
        if (synopsis.size() < textColumn)
            out += std::string(textColumn - synopsis.size(), ' ');
        else
            out += "\n" + indent;
        for (const char* c = o.help; *c; ++c) out += *c == '\n' ? "\n" + indent : std::string(1, *c);
        out += '\n';
    }
    return out;
}

// The words filled into lines of at most 80 characters.
std::string filled(const std::vector<std::string>& words) {
    std::string out, line;
    for (const std::string& w : words) {
        // The 1 is the blank before the word. A word longer than 80 is not split but gets a line
        // to itself, and the test for an empty line keeps a blank line from coming before it.
        if (!line.empty() && line.size() + 1 + w.size() > 80) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    // The last line is still held here, as the loop writes a line out only when the next word does
    // not fit.
    return out + line + "\n";
}

std::string namesHelp() {
    std::vector<std::string> words = {"Names", "(in", "any", "case):"};
    for (const SettingRow& r : settingRows) words.emplace_back(r.name);
    // The comma goes onto the last plain name itself, as a word of its own would get a blank
    // before it.
    words.back() += ",";
    words.emplace_back("and");
    for (const SettingRow& r : entryRows) {
        words.push_back(std::string(entryTableName) + ".N." + std::string(r.name));
        if (&r != &entryRows[std::size(entryRows) - 1]) words.emplace_back("and");
    }
    for (const char* w : {"for", "N", "from", "1", "to"}) words.emplace_back(w);
    words.push_back(std::to_string(extColorCount) + ".");
    return filled(words);
}

}  // namespace

std::span<const Option> commandLineOptions() { return options; }

std::string helpText() {
    return "Edit VX.CFG, the settings file of the VX directory lister, full screen; or read,\n"
           "change and check it from a script, without a terminal.\n"
           "\n"
           "FILE is edited or read exactly, and must exist; \"-\" is the file named -, not\n"
           "standard input. Without FILE, doduv takes VX.CFG in the current directory, else\n"
           "the first one along PATH; when there is none, the editor and --set create a\n"
           "default VX.CFG in the current directory. Options may come before or after FILE.\n"
           "\n" +
           optionsHelp() + "\n" + namesHelp() +
           "\n"
           "Examples:\n"
           "  doduv --set borderColor=lightblue sortKey=E ~/dos/vx/VX.CFG\n"
           "  test \"$(doduv --set --diff sortKey=E)\" && echo changed\n"
           "  doduv --print | grep Color\n"
           "  doduv --get extColors.2.ext\n"
           "\n"
           "The values of every setting, the keys of every screen and the exit codes:\n"
           "man doduv\n";
}

// On failure error.problem is set and the result is nullopt; on success error is left alone. The
// first problem met is the one reported, so an unknown option anywhere before "--" wins over a
// flag that does not suit its mode.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, UsageError& error) {
    CommandLine c;
    std::string modeOption;  // as typed, for the reports
    std::vector<const Option*> qualifiers;
    bool optionsEnded = false;
    std::vector<Operand> operands;
    auto fail = [&](std::string problem) {
        error.problem = std::move(problem);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are shorter than 2 and so count as operands, not as
        // unknown options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back({arg, optionsEnded});
            continue;
        }
        // Has to come before the lookup: the row of "--" has neither flag nor mode, and the code
        // below dereferences the mode of a row without a flag. A second "--" lands among the
        // operands.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Whole words only: --get=sortKey and --pri are unknown options.
        const Option* o = std::find_if(std::begin(options), std::end(options), [&](const Option& x) {
            return arg == x.longName || (x.shortName && arg == x.shortName);
        });
        if (o == std::end(options)) return fail("unknown option " + quotedForReport(arg));
        if (o->flag) {
            if (c.*o->flag) return fail(quotedForReport(arg) + " given twice");
            c.*o->flag = true;
            // Whether the flag suits the mode waits until the loop is over, so --json --print
            // works like --print --json.
            qualifiers.push_back(o);
            continue;
        }
        // Short and long forms count as the same mode: -h --help is refused as --help given twice.
        if (!modeOption.empty()) {
            if (*o->mode == c.mode) return fail(quotedForReport(arg) + " given twice");
            return fail(quotedForReport(modeOption) + " and " + quotedForReport(arg) + ": one mode at a time");
        }
        c.mode = *o->mode;
        modeOption = arg;
        // Setting names never start with '-', so an option there means the name was left out.
        const bool nextIsWord = i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-');
        // --set takes nothing here. Its pairs are picked from the operands after the loop, so they
        // may also stand before it, as in sortKey=E --set.
        if (o->argument == OptionArgument::settingName) {
            if (!nextIsWord) return fail(arg + " needs the NAME of a setting");
            // Moving i on keeps the name from being read again as an operand, which would make it
            // the FILE.
            c.name = args[++i];
        } else if (o->argument == OptionArgument::shellName) {
            if (!nextIsWord) return fail(arg + " needs the SHELL to complete in: bash, zsh or fish");
            c.shell = args[++i];
            if (!hasCompletionScript(c.shell))
                return fail("no completion for " + quotedForReport(c.shell) + "; bash, zsh or fish");
        }
    }
    for (const Option* q : qualifiers)
        if (!(q->goesWith & modeBit(c.mode))) return fail(std::string(q->longName) + " goes " + q->goesWithText);
    // --set prints JSON only where it prints anything.
    if (c.json && c.mode == Mode::set && !c.diff && !c.dryRun)
        return fail(std::string("--json goes ") + optionWithFlag(&CommandLine::json).goesWithText);
    std::vector<std::string> files;
    for (const Operand& o : operands) {
        if (c.mode == Mode::which)
            return fail("--which takes no FILE: it names the one the search finds, not " + quotedForReport(o.text));
        if (!takesFile(c.mode)) return fail("unexpected argument " + quotedForReport(o.text));
        // --set a=1 -- b=2 gives the pair a=1 and the file b=2; without the "--", both would be
        // pairs.
        if (c.mode == Mode::set && !o.afterOptions && o.text.find('=') != std::string::npos)
            c.pairs.push_back(o.text);
        else
            files.push_back(o.text);
    }
    if (files.size() > 1) {
        std::string problem =
            "one FILE at a time, not " + quotedForReport(files[0]) + " and " + quotedForReport(files[1]);
        // A pair typed without '=' looks like a file: --set sortKey E ends here with two of them,
        // hence the hint.
        if (c.mode == Mode::set) problem += " (a NAME=VALUE pair holds '=')";
        return fail(problem);
    }
    // Comes after the file count, so that a pair typed with a blank gets the hint above; --set
    // sortKey alone ends here.
    if (c.mode == Mode::set && c.pairs.empty()) return fail("--set needs at least one NAME=VALUE");
    if (!files.empty()) c.file = files[0];
    return c;
}

}  // namespace doduv
