// Program entry: the command line, then either the editor (the terminal session, one
// run, and the report of a stop printed once the terminal is back to normal) or one of
// the settings commands, which need no terminal.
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
#include <vector>

#include "base/program_exit.h"
#include "shell/command_line.h"
#include "shell/settings_commands.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "storage/config_file.h"
#include "storage/unfinished_file.h"
#include "terminal/curses_terminal.h"

namespace {

constexpr int usageExit = 2;

void printHelp() {
    std::fputs(doduv::usageText, stdout);
    std::fputs("\n", stdout);
    std::fputs(doduv::helpText, stdout);
}

void printVersion() {
    std::printf("doduv %s\n", doduv::programVersion);
    std::fputs(
        "Copyright (c) 2026 The doduv authors\n"
        "MIT License: free to use, change and share, with NO WARRANTY; see the LICENSE file.\n",
        stdout);
}

// Output that did not reach standard output (a full disk) is a failure, reported with
// the system's error number as exit code like any other.
int finishOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "doduv: cannot write to standard output: %s (error %d)\n", std::strerror(error), error);
    return error;
}

// The editor, on the file named or the one the search finds.
int edit(const std::optional<std::string>& file) {
    std::string message;
    int code = 0;
    try {
        // A file named is read before the terminal starts, so that one missing or unreadable is
        // reported at once, terminal or not.
        std::optional<doduv::LoadedConfig> named;
        if (file) named = doduv::loadConfigAt(*file);
        std::setlocale(LC_ALL, "");
        // A run killed part-way through a save leaves no half-written copy behind.
        doduv::CursesTerminal::setFatalSignalCleanup(doduv::removeUnfinishedFile);
        doduv::CursesTerminal terminal;
        doduv::Program program(terminal);
        program.namedConfig = std::move(named);
        code = doduv::runProgram(program, message);
        if (code == 0) terminal.showFinal(program.console);
    } catch (const doduv::ProgramExit& e) {
        message = e.message;
        code = e.code;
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

int settingsCommand(const doduv::CommandLine& c) {
    // Only --set writes: a kill in the middle of its save must not leave its copy behind.
    if (c.mode == doduv::Mode::set) {
        doduv::CursesTerminal::setFatalSignalCleanup(doduv::removeUnfinishedFile);
        doduv::CursesTerminal::armFatalSignalsWithoutTerminal();
    }
    int code;
    try {
        code = doduv::runSettingsCommand(c, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doduv: internal error: %s\n", e.what());
        return doduv::internalErrorExit;
    }
    const int output = finishOutput();
    return code != 0 ? code : output;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with EFBIG, and goes the way of any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    doduv::UsageError usage;
    const std::optional<doduv::CommandLine> c =
        doduv::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), usage);
    if (!c) {
        std::fprintf(stderr, "doduv: %s\n%sTry \"doduv --help\" for more.\n",
                     doduv::escapedForReport(usage.problem).c_str(), doduv::usageText);
        return usageExit;
    }
    switch (c->mode) {
        case doduv::Mode::help: printHelp(); return finishOutput();
        case doduv::Mode::version: printVersion(); return finishOutput();
        case doduv::Mode::edit: return edit(c->file);
        case doduv::Mode::print:
        case doduv::Mode::get:
        case doduv::Mode::set:
        case doduv::Mode::check: return settingsCommand(*c);
    }
    return doduv::internalErrorExit;
}
