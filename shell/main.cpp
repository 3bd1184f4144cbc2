// Program entry: arguments, the terminal session, one run, and the report of a stop
// printed once the terminal is back to normal.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "screen/program_exit.h"
#include "settings/save_in_progress.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "terminal/curses_terminal.h"

namespace {

constexpr int usageExit = 2;

constexpr const char* usageLine = "Usage: doduv [-h | --help | -V | --version]\n";

void printHelp() {
    std::fputs(usageLine, stdout);
    std::fputs(
        "Full-screen editor for VX.CFG, the settings file of the VX directory lister.\n"
        "It edits VX.CFG in the current directory, else the first one along PATH,\n"
        "and creates a default VX.CFG here when there is none.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "  -V, --version  print the version and exit\n"
        "\n"
        "The keys of every screen, the files and the exit codes: man doduv\n",
        stdout);
}

void printVersion() {
    std::printf("doduv %s\n", doduv::programVersion);
    std::fputs(
        "Copyright (c) 2026 The doduv authors\n"
        "MIT License: free to use, change and share, with NO WARRANTY; see the LICENSE file.\n",
        stdout);
}

enum class Mode { edit, help, version };

struct Option {
    const char* shortName;
    const char* longName;
    Mode mode;
};

// clang-format off
constexpr Option options[] = {
    {"-h", "--help",    Mode::help},
    {"-V", "--version", Mode::version},
};
// clang-format on

// The mode the arguments ask for, or none after a usage error reported on standard error.
std::optional<Mode> parseArguments(int argc, char** argv) {
    Mode mode = Mode::edit;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const Option* option = std::find_if(std::begin(options), std::end(options),
                                            [&](const Option& o) { return arg == o.shortName || arg == o.longName; });
        std::string problem;
        if (option == std::end(options))
            problem = std::string(arg.size() > 1 && arg[0] == '-' ? "unknown option" : "unexpected argument") + " \"" +
                      std::string(arg) + "\"";
        else if (mode != Mode::edit)
            problem = "one option at a time";
        if (!problem.empty()) {
            std::fprintf(stderr, "doduv: %s\n%sTry \"doduv --help\" for more.\n", problem.c_str(), usageLine);
            return std::nullopt;
        }
        mode = option->mode;
    }
    return mode;
}

// A help or version text that did not reach standard output (a full disk) is a failure,
// reported with the system's error number as exit code like any other.
int finishOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "doduv: cannot write to standard output: %s (error %d)\n", std::strerror(error), error);
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with EFBIG, and goes the way of any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::optional<Mode> mode = parseArguments(argc, argv);
    if (!mode) return usageExit;
    if (*mode == Mode::help) {
        printHelp();
        return finishOutput();
    }
    if (*mode == Mode::version) {
        printVersion();
        return finishOutput();
    }
    std::setlocale(LC_ALL, "");
    // A run killed part-way through a save leaves no half-written copy behind.
    doduv::CursesTerminal::setFatalSignalCleanup(doduv::removeUnfinishedSave);
    std::string message;
    int code = 0;
    try {
        doduv::CursesTerminal terminal;
        doduv::Program program(terminal);
        code = doduv::runProgram(program, message);
        if (code == 0) terminal.showFinal(program.console);
    } catch (const doduv::TerminalError& e) {
        message = e.what();
        code = doduv::noUsableTerminalExit;
    } catch (const std::exception& e) {
        message = std::string("doduv: internal error: ") + e.what();
        code = doduv::internalErrorExit;
    } catch (...) {
        message = "doduv: internal error";
        code = doduv::internalErrorExit;
    }
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}
