#include "commands/command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/report_escaping.h"

namespace doduv {

const char* const usageText =
    "Usage: doduv [--no-mouse] [--show-cursor] [FILE]\n"
    "       doduv --print [--json] [FILE]\n"
    "       doduv --get NAME [FILE]\n"
    "       doduv --set NAME=VALUE... [--] [FILE]\n"
    "       doduv --check [FILE]\n"
    "       doduv -h | --help | -V | --version\n";

const char* const helpText =
    "Edit VX.CFG, the settings file of the VX directory lister, full screen; or read,\n"
    "change and check it from a script, without a terminal.\n"
    "\n"
    "FILE is edited or read exactly, and must exist; \"-\" is the file named -, not\n"
    "standard input. Without FILE, doduv takes VX.CFG in the current directory, else\n"
    "the first one along PATH; when there is none, the editor and --set create a\n"
    "default VX.CFG in the current directory. Options may come before or after FILE.\n"
    "\n"
    "  --print         print every setting, one NAME=VALUE line each, in file order\n"
    "  --json          with --print: one JSON object instead\n"
    "  --get NAME      print one setting's value, as --print shows it\n"
    "  --set NAME=VALUE...\n"
    "                  change settings and save them, all or none; values already\n"
    "                  as given write nothing\n"
    "  --check         list each value no editor would have made, with its line, and\n"
    "                  exit 1; exit 0 when there is none\n"
    "  --no-mouse      the editor leaves mouse clicks to the terminal (its own text\n"
    "                  selection); DODUV_MOUSE=0 in the environment does the same\n"
    "  --show-cursor   the editor shows its cursor, which stands on the selected item\n"
    "                  for screen readers and braille; DODUV_SHOW_CURSOR=1 the same\n"
    "  --              what follows is FILE, even holding '=' or starting with '-'\n"
    "  -h, --help      print this help and exit\n"
    "  -V, --version   print the version and exit\n"
    "\n"
    "Names: reservedColor pauseColor borderColor normalColor highlightColor sizeColor\n"
    "dateColor timeColor sortKey dirFormat screenPausing screenClearing separateDirs\n"
    "sortDescending showHidden directWrites snowChecking, and extColors.N.ext and\n"
    "extColors.N.color for N from 1 to 30.\n"
    "\n"
    "Examples:\n"
    "  doduv --set borderColor=lightblue sortKey=E ~/dos/vx/VX.CFG\n"
    "  doduv --print | grep Color\n"
    "  doduv --get extColors.2.ext\n"
    "\n"
    "The values of every setting, the keys of every screen and the exit codes:\n"
    "man doduv\n";

namespace {

struct Option {
    const char* shortName;  // or nullptr
    const char* longName;
    std::optional<Mode> mode;  // none for --json, which only qualifies --print
};

// clang-format off
constexpr Option options[] = {
    {nullptr, "--print",   Mode::print},
    {nullptr, "--json",    std::nullopt},
    {nullptr, "--get",     Mode::get},
    {nullptr, "--set",     Mode::set},
    {nullptr, "--check",   Mode::check},
    {"-h",    "--help",    Mode::help},
    {"-V",    "--version", Mode::version},
};
// clang-format on

struct Operand {
    std::string text;
    bool afterOptions;  // came after "--": never an option or a pair
};

}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, UsageError& error) {
    CommandLine c;
    std::string modeOption;  // as typed, for the reports
    bool optionsEnded = false;
    std::vector<Operand> operands;
    auto fail = [&](std::string problem) {
        error.problem = std::move(problem);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back({arg, optionsEnded});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--no-mouse") {
            if (!c.mouse) return fail(quotedForReport(arg) + " given twice");
            c.mouse = false;
            continue;
        }
        if (arg == "--show-cursor") {
            if (c.showCursor) return fail(quotedForReport(arg) + " given twice");
            c.showCursor = true;
            continue;
        }
        const Option* o = std::find_if(std::begin(options), std::end(options), [&](const Option& x) {
            return arg == x.longName || (x.shortName && arg == x.shortName);
        });
        if (o == std::end(options)) return fail("unknown option " + quotedForReport(arg));
        if (!o->mode) {
            if (c.json) return fail(quotedForReport(arg) + " given twice");
            c.json = true;
            continue;
        }
        if (!modeOption.empty()) {
            if (*o->mode == c.mode) return fail(quotedForReport(arg) + " given twice");
            return fail(quotedForReport(modeOption) + " and " + quotedForReport(arg) + ": one mode at a time");
        }
        c.mode = *o->mode;
        modeOption = arg;
        // Setting names never start with '-', so an option there means the name was left out.
        if (c.mode == Mode::get) {
            if (i + 1 == args.size() || (!args[i + 1].empty() && args[i + 1][0] == '-'))
                return fail("--get needs the NAME of a setting");
            c.name = args[++i];
        }
    }
    if (c.json && c.mode != Mode::print) return fail("--json goes with --print only");
    if (!c.mouse && c.mode != Mode::edit) return fail("--no-mouse goes with the editor only");
    if (c.showCursor && c.mode != Mode::edit) return fail("--show-cursor goes with the editor only");
    std::vector<std::string> files;
    for (const Operand& o : operands) {
        if (c.mode == Mode::help || c.mode == Mode::version)
            return fail("unexpected argument " + quotedForReport(o.text));
        if (c.mode == Mode::set && !o.afterOptions && o.text.find('=') != std::string::npos)
            c.pairs.push_back(o.text);
        else
            files.push_back(o.text);
    }
    if (files.size() > 1) {
        std::string problem =
            "one FILE at a time, not " + quotedForReport(files[0]) + " and " + quotedForReport(files[1]);
        if (c.mode == Mode::set) problem += " (a NAME=VALUE pair holds '=')";
        return fail(problem);
    }
    if (c.mode == Mode::set && c.pairs.empty()) return fail("--set needs at least one NAME=VALUE");
    if (!files.empty()) c.file = files[0];
    return c;
}

}  // namespace doduv
