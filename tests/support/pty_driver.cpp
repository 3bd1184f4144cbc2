// A pseudo-terminal pair: the child makes the slave its controlling terminal in a session
// of its own and runs the binary; the parent keeps the master, never blocking on it.
#include "support/pty_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/tmux_harness.h"

namespace doduv::test {

using Clock = std::chrono::steady_clock;

// The strings and pointer arrays for execve are built before the fork, so the child makes only
// system calls on memory already there. If the terminal pair cannot be set up, it returns with
// pid_ still -1 and nothing started.
PtyRun::PtyRun(const std::string& dir, const std::vector<std::string>& env, int cols, int rows,
               const std::vector<int>& ignored, const std::vector<std::string>& argv)
    : model_(cols, rows, true) {
    // O_CLOEXEC keeps the master out of the program; a copy held there would keep the terminal
    // alive after hangUp.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ptsname(master_);
    const std::string slave = slave_;
    // Size and modes are settled before the fork, so the program sees the right size at its first
    // look and initial_ cannot hold modes it has set.
    resize(cols, rows);
    initial_ = modes();
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    std::vector<char*> args;
    for (std::string& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string errors = dir + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);  // the first terminal a session leader opens is its own
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(fd, 0), dup2(fd, 1), dup2(err, 2);
        // Ignored signals and the blocked mask survive execve, so both are reset; the ignored ones
        // must be set after this loop, which would undo them.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        for (int sig : ignored) signal(sig, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // Its environment is the one given, without the harness's mark: the reaper knows it by its pid.
    if (pid_ > 0) tree_ = Reaped::tree(processId(pid_));
    // send and readOnce rely on this: a full or empty terminal gives EAGAIN instead of blocking
    // the test.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyRun::~PtyRun() {
    // Once waitForExit has collected the status, the pid may belong to another process and must
    // not be killed.
    if (pid_ > 0 && !reaped_) {
        endProcessTree(processId(pid_));
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtyRun::send(std::string_view bytes) const {
    // A write may take only part: of 5 bytes with 3 taken, the last 2 go round again. A full queue
    // is polled for up to 100 ms, then retried; other errors drop the rest silently.
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

bool PtyRun::readOnce(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    // After hangUp the descriptor is -1, which poll ignores, so this just waits out the timeout.
    if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    model_.feed(std::string_view(buf, size_t(n)));
    output_.append(buf, size_t(n));
    return true;
}

bool PtyRun::readUntil(const std::function<bool(const TerminalModel&)>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    // The condition is tested before the clock, so what the last read brought still counts.
    while (!done(model_)) {
        if (Clock::now() >= end) return false;
        readOnce(20);
    }
    return true;
}

void PtyRun::settle(std::chrono::milliseconds quiet) {
    const auto limit = Clock::now() + std::chrono::seconds(5);
    auto lastInput = Clock::now();
    // Each read restarts the quiet period: with 150 ms, output at 0 and 100 ms ends this near 250
    // ms. The 5 second limit stops a program that never falls quiet.
    while (Clock::now() - lastInput < quiet && Clock::now() < limit)
        if (readOnce(10)) lastInput = Clock::now();
}

void PtyRun::resize(int cols, int rows) const {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols), ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
}

std::vector<std::string> PtyRun::usualEnvironment() {
    std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}

bool PtyRun::quitWithoutSaving() {
    send("\x1b");
    if (!readUntil([](const TerminalModel& m) { return m.text(12, 33, 13) == "Save Changes?"; })) return false;
    send("n");
    const std::optional<int> status = waitForExit(std::chrono::seconds(3));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

void PtyRun::hangUp() {
    if (master_ >= 0) close(master_);
    // With -1 the destructor does not close the descriptor twice.
    master_ = -1;
}

std::string PtyRun::modes() const { return shell("stty -g -F " + slave_ + " 2>&1"); }

std::optional<int> PtyRun::waitForExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        // The status can be collected once; a later call gets -1 from waitpid and returns nullopt
        // at its limit.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return status;
        }
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

long PtyRun::blockedIn() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/syscall");
    long call = -1;
    // For a process that is not blocked the file says "running", which does not parse as a number.
    if (!(f >> call)) return -1;
    return call;
}

}  // namespace doduv::test
