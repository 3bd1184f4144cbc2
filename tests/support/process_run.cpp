// Output goes to files rather than pipes, so nothing the program writes can block it.
#include "support/process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/harness.h"

extern char** environ;

namespace doduv::test {

namespace {

// The environment with each VAR=value word in place of VAR's value.
std::vector<std::string> environmentWith(const std::vector<std::string>& words) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& word : words) {
        // The name keeps its '=', so PATH=x replaces PATH= but leaves PATHS= alone. Each word must
        // hold a '=': without one the name is empty and matches every entry.
        const std::string name = word.substr(0, word.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        env.push_back(word);
    }
    return env;
}

}  // namespace

// A program ended by a signal has no exit code and gives -1.
int ProcessResult::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

StartedProcess::StartedProcess(const std::vector<std::string>& argv, const ProcessOptions& o)
    : outFile_(temporaryFile("doduv-out")), errFile_(temporaryFile("doduv-err")) {
    // The pointer arrays refer to the strings in args and env, so neither may change before the
    // exec. All are built before the fork, leaving the child little but system calls to make.
    std::vector<std::string> env = environmentWith(o.env), args = argv;
    std::vector<char*> argp, envp;
    for (std::string& a : args) argp.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    outReaped_ = Reaped(Reaped::Kind::path, outFile_);
    errReaped_ = Reaped(Reaped::Kind::path, errFile_);
    pid_ = fork();
    if (pid_ > 0) tree_ = Reaped::tree(processId(pid_));
    // The parent leaves here, as does a failed fork with pid_ at -1. What follows runs in the
    // child alone and must end in an exec or _exit; 126 means the setup failed.
    if (pid_ != 0) return;
    if (o.noTerminal) setsid();
    if (o.addressSpace != 0) {
        const rlimit limit{o.addressSpace, o.addressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile_.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(errFile_.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    // A name without a slash is looked up in this process's own PATH, not in one given through
    // o.env. The call returns only on failure, and _exit then skips the exit handlers and buffers
    // inherited from the parent.
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
}

// The tree is ended first, since finish would otherwise wait for the program to end by itself.
// After finish, pid_ is -1 and nothing is done.
StartedProcess::~StartedProcess() {
    if (pid_ > 0) {
        endProcessTree(processId(pid_));
        finish();
    }
}

ProcessResult StartedProcess::finish() {
    ProcessResult r;
    if (pid_ > 0) {
        // Not yet reaped, so its pid and session are still its own.
        siginfo_t end{};
        // WNOWAIT leaves the ended child unreaped, and a wait cut short by a signal is begun
        // again.
        while (waitid(P_PID, id_t(pid_), &end, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        endProcessTree(processId(pid_));
        // Released before waitpid, because once the child is reaped its pid may go to another
        // process.
        tree_.release();
        waitpid(pid_, &r.status, 0);
    }
    pid_ = -1;
    // Read only after the tree has been ended, so that output from the program's descendants is
    // included.
    r.out = TempDir::read(outFile_);
    r.err = TempDir::read(errFile_);
    unlink(outFile_.c_str());
    unlink(errFile_.c_str());
    outReaped_.release();
    errReaped_.release();
    return r;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    return StartedProcess(argv, options).finish();
}

}  // namespace doduv::test
