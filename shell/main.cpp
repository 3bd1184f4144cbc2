// Program entry: the command line, then either the editor (the terminal session, one
// run, and the report of a stop printed once the terminal is back to normal) or one of
// the settings commands, which need no terminal. Out of memory anywhere: one line, exit 12.
// Every way out of the editor but the quit prompt keeps changes not saved in a rescue copy.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/report_escaping.h"
#include "commands/command_line.h"
#include "commands/completion.h"
#include "commands/settings_commands.h"
#include "config/config_file.h"
#include "ending/ending_signals.h"
#include "ending/out_of_memory.h"
#include "ending/program_exit.h"
#include "shell/edited_file.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "terminal/terminal_session.h"

namespace {

void printHelp() {
    std::fputs(doduv::usageText, stdout);
    std::fputs("\n", stdout);
    std::fputs(doduv::helpText().c_str(), stdout);
}

// Where an install put the licence beside the binary: the package as copyright, cmake
// --install as LICENSE. Empty when neither is there, as for a binary in its build tree.
std::string installedLicence() {
    char binary[4096];
    const ssize_t length = readlink("/proc/self/exe", binary, sizeof binary - 1);
    if (length <= 0) return {};
    std::string docs(binary, size_t(length));
    docs.erase(docs.rfind('/'));
    // The documentation directory as the build names it from the binaries', "../share/doc/doduv".
    for (std::string_view rest = DODUV_DOCDIR_FROM_BINDIR; !rest.empty();) {
        const std::string_view step = rest.substr(0, rest.find('/'));
        rest.remove_prefix(std::min(rest.size(), step.size() + 1));
        if (step == "..")
            docs.erase(std::min(docs.size(), docs.rfind('/')));
        else if (!step.empty() && step != ".")
            docs += "/" + std::string(step);
    }
    for (const char* name : {"/copyright", "/LICENSE"}) {
        struct stat st {};
        if (stat((docs + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return docs + name;
    }
    return {};
}

void printVersion() {
    std::printf("doduv %s\n", doduv::programVersion);
    const std::string licence = installedLicence();
    std::printf(
        "Copyright (c) 2026 The doduv authors\n"
        "MIT License: free to use, change and share, with NO WARRANTY%s%s.\n",
        licence.empty() ? "" : "; see ", doduv::escapedForReport(licence).c_str());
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
int edit(const std::optional<std::string>& file, bool mouse, bool showCursor) {
    std::string message;
    int code = 0;
    const char* unsaved = "";  // what the report adds about changes not saved
    bool outOfMemory = false;
    try {
        // A file named is read before the terminal starts, so that one missing or unreadable is
        // reported at once, terminal or not.
        doduv::EditedFile edited;
        if (file) edited.named = doduv::loadConfigAt(*file);
        doduv::TerminalSession terminal(mouse, showCursor);
        const doduv::UnsavedCopyAtEnd rescue(unsaved);
        doduv::Program program(terminal);
        code = doduv::runProgram(program, edited, message);
        if (code == 0) terminal.showFinal(program.console);
    } catch (const doduv::ProgramExit& e) {
        message = e.message;
        code = e.code;
    } catch (const doduv::TerminalError& e) {
        message = e.what();
        code = doduv::noUsableTerminalExit;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;  // the terminal already back, and little memory to report with
    } catch (const std::exception& e) {
        message = std::string("doduv: internal error: ") + e.what();
        code = doduv::internalErrorExit;
    } catch (...) {
        message = "doduv: internal error";
        code = doduv::internalErrorExit;
    }
    if (outOfMemory) {
        doduv::reportOutOfMemory(unsaved);
        return doduv::outOfMemoryExit;
    }
    if (*unsaved) message = doduv::reportWithClause(message, code, unsaved);
    // Escaped where it was made; once more costs nothing and keeps any that was not to one line.
    if (!message.empty()) std::fprintf(stderr, "%s\n", doduv::escapedForReport(message).c_str());
    return code;
}

int settingsCommand(const doduv::CommandLine& c) {
    // Only --set writes: a kill in the middle of its save must not leave its copy behind.
    if (c.mode == doduv::Mode::set) doduv::armEndingSignals();
    int code;
    try {
        code = doduv::runSettingsCommand(c, stdout, stderr);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doduv: internal error: %s\n", e.what());
        return doduv::internalErrorExit;
    }
    const int output = finishOutput();
    return code != 0 ? code : output;
}

int runCommandLine(int argc, char** argv) {
    doduv::UsageError usage;
    const std::optional<doduv::CommandLine> c =
        doduv::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), usage);
    if (!c) {
        std::fprintf(stderr, "doduv: %s\n%sTry \"doduv --help\" for more.\n",
                     doduv::escapedForReport(usage.problem).c_str(), doduv::usageText);
        return doduv::usageExit;
    }
    switch (c->mode) {
        case doduv::Mode::help: printHelp(); return finishOutput();
        case doduv::Mode::version: printVersion(); return finishOutput();
        case doduv::Mode::completion:
            std::fputs(doduv::completionScript(c->shell).value().c_str(), stdout);
            return finishOutput();
        case doduv::Mode::edit: return edit(c->file, !c->noMouse, c->showCursor);
        case doduv::Mode::print:
        case doduv::Mode::get:
        case doduv::Mode::set:
        case doduv::Mode::check:
        case doduv::Mode::which: return settingsCommand(*c);
    }
    return doduv::internalErrorExit;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that even the arguments' copy finds its failure handled. A stop
    // with nothing left to unwind with still puts the terminal back.
    doduv::armOutOfMemoryStop();
    // A write beyond the file-size limit then fails with EFBIG, and goes the way of any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return runCommandLine(argc, argv);
    } catch (const std::bad_alloc&) {
        doduv::reportOutOfMemory();
        return doduv::outOfMemoryExit;
    }
}
