// Program entry: arguments, the terminal session, one run, and the report of a stop
// printed once the terminal is back to normal.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "screen/program_exit.h"
#include "settings/save_in_progress.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "terminal/curses_terminal.h"

namespace {

constexpr int usageExit = 2;
constexpr int noTerminalExit = 1;

void printUsage(FILE* to) {
    std::fprintf(to,
                 "Usage: doduv [--help | --version]\n"
                 "Full-screen editor for VX.CFG, the settings file of the VX directory lister.\n"
                 "It edits VX.CFG in the current directory, else the first one along PATH,\n"
                 "and creates a default VX.CFG here when there is none.\n"
                 "The keys of every screen and the exit codes: man doduv\n");
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with EFBIG, and goes the way of any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("%s\n", doduv::programTitle);
            return 0;
        }
        std::fprintf(stderr, "doduv: unknown argument \"%s\"\n", argv[1]);
        printUsage(stderr);
        return usageExit;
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
        code = noTerminalExit;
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
