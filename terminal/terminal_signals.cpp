// Everything a handler touches is prepared in fixed storage before the handlers are
// installed; the handlers call only fcntl, write, poll, clock_gettime, tcsetattr,
// tcgetpgrp, getpgrp, sigaction, sigprocmask, signal and raise.
#include "terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ending_signals.h"

namespace doduv {

namespace {

// A terminal that takes nothing for this long is left as it is: the way out matters more.
constexpr long restoreWaitMs = 200;

volatile sig_atomic_t handlerFd = -1;
struct termios beforeModes, sessionModes;
char restoreBytes[512], resumeBytes[256];
size_t restoreLength = 0, resumeLength = 0;
volatile sig_atomic_t continued = 0;
// The terminal is in the program's modes: cleared by a stop, which gives it back to the
// shell, and set again only by a continue in the foreground. A signal that ends the
// program while the shell has the terminal (stopped, or sent on with bg) leaves it alone.
volatile sig_atomic_t sessionActive = 0;
void (*volatile endingCleanup)() noexcept = nullptr;
struct sigaction stopAction;

struct Recorded {
    int sig;
    struct sigaction previous;
    bool installed;
};
std::vector<Recorded> recorded;  // sized before any handler is installed, never in one

long msSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// All of the bytes, unless the terminal takes none of them for restoreWaitMs.
void writeBounded(int fd, const char* bytes, size_t length) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n > 0) {
            bytes += n, length -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) break;
        const long waited = msSince(start);
        if (waited >= restoreWaitMs) break;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, int(restoreWaitMs - waited));
    }
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

void putTerminalBack(int fd) {
    writeBounded(fd, restoreBytes, restoreLength);
    tcsetattr(fd, TCSANOW, &beforeModes);
}

extern "C" void restoreAndEnd(int sig) {
    if (auto cleanup = endingCleanup) cleanup();
    const int fd = handlerFd;
    if (fd >= 0) {
        handlerFd = -1;
        // In the background the modes are the shell's; only a SIGSTOP, which no handler
        // sees, can have left the program's screen up there.
        if (sessionActive && inForeground(fd))
            putTerminalBack(fd);
        else if (sessionActive)
            writeBounded(fd, restoreBytes, restoreLength);
    }
    // Die of the same signal, so the shell sees what ended the program: the signal is
    // blocked while this runs and is delivered with its default action on return.
    signal(sig, SIG_DFL);
    raise(sig);
}

extern "C" void restoreAndStop(int) {
    const int savedErrno = errno;
    if (handlerFd >= 0 && sessionActive) putTerminalBack(handlerFd);
    sessionActive = 0;
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // the process stops here; SIGCONT's handler runs once this one returns
    sigaction(SIGTSTP, &stopAction, nullptr);
    errno = savedErrno;
}

extern "C" void resumeOnContinue(int) {
    const int savedErrno = errno;
    const int fd = handlerFd;
    // In the background the terminal is the shell's: the modes wait for the next continue.
    // The session's modes every time: after a SIGSTOP, which no handler sees, the shell
    // has put its own back.
    if (fd >= 0 && inForeground(fd)) {
        tcsetattr(fd, TCSANOW, &sessionModes);
        writeBounded(fd, resumeBytes, resumeLength);
        sessionActive = 1;
    }
    continued = 1;
    errno = savedErrno;
}

void copyBytes(const std::string& from, char* to, size_t room, size_t& length) {
    length = std::min(from.size(), room);
    std::memcpy(to, from.data(), length);
}

bool isFault(int sig) {
    const std::vector<int>& faults = faultSignals();
    return std::find(faults.begin(), faults.end(), sig) != faults.end();
}

void putBack(Recorded& r) {
    if (r.installed) sigaction(r.sig, &r.previous, nullptr);
    r.installed = false;
}

}  // namespace

void setEndingSignalCleanup(void (*cleanup)() noexcept) { endingCleanup = cleanup; }

void recordSignalActions() {
    recorded.clear();
    for (const std::vector<int>* list : {&outsideEndingSignals(), &faultSignals()})
        for (int sig : *list) recorded.push_back({sig, {}, false});
    recorded.push_back({SIGTSTP, {}, false});
    recorded.push_back({SIGCONT, {}, false});
    for (Recorded& r : recorded) sigaction(r.sig, nullptr, &r.previous);
}

void armSignals(const SignalRestore& restore) {
    beforeModes = restore.before;
    sessionModes = restore.session;
    copyBytes(restore.restoreBytes, restoreBytes, sizeof restoreBytes, restoreLength);
    copyBytes(restore.resumeBytes, resumeBytes, sizeof resumeBytes, resumeLength);
    continued = 0;
    sessionActive = 1;
    handlerFd = restore.fd;

    // One handler at a time; SIGTTOU held so that a program in the background may still
    // put the terminal back instead of stopping half-way.
    sigset_t mask = outsideEndingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGTTOU}) sigaddset(&mask, sig);
    // No SA_RESTART: a key read interrupted by SIGCONT returns, so the repaint is not
    // left until the next key.
    for (Recorded& r : recorded) {
        if (!isFault(r.sig) && r.previous.sa_handler == SIG_IGN) continue;  // as under nohup
        struct sigaction sa {};
        sa.sa_handler = r.sig == SIGTSTP ? restoreAndStop : r.sig == SIGCONT ? resumeOnContinue : restoreAndEnd;
        sa.sa_mask = mask;
        if (r.sig == SIGTSTP) stopAction = sa;
        r.installed = sigaction(r.sig, &sa, nullptr) == 0;
    }
}

void disarmJobControl() {
    for (Recorded& r : recorded)
        if (r.sig == SIGTSTP || r.sig == SIGCONT) putBack(r);
}

void disarmSignals() {
    sigset_t all = outsideEndingSignalSet(), old;
    sigprocmask(SIG_BLOCK, &all, &old);
    handlerFd = -1;
    for (Recorded& r : recorded) putBack(r);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

bool inForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

void waitForForeground(int fd) {
    while (!inForeground(fd)) {
        // As a read from the background would: stopped until fg, whose continue resumes the session.
        raise(SIGTTIN);
        // Still in the background where a stop is not possible (SIGTTIN ignored, or no shell
        // left to continue it): look again now and then.
        if (!inForeground(fd)) poll(nullptr, 0, 250);
    }
}

}  // namespace doduv
