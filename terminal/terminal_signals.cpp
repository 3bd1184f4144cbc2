// Everything a handler touches is prepared in fixed storage before the handlers are
// installed; the handlers call only fcntl, write, poll, clock_gettime, tcsetattr,
// tcgetpgrp, getpgrp, sigaction, sigprocmask, signal and raise; the functions registered
// to run in them keep to calls as safe. In the background the terminal is the shell's:
// nothing is written there and no mode is set, by a handler or by the key loop.
#include "terminal/terminal_signals.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ending_signals.h"
#include "terminal/terminal_device.h"

namespace doduv {

namespace {

volatile sig_atomic_t handlerFd = -1, writeFd = -1;
struct termios beforeModes, sessionModes;
char restoreBytes[512], resumeBytes[256];
size_t restoreLength = 0, resumeLength = 0;
volatile sig_atomic_t continued = 0, resized = 0;
// The terminal is in the program's modes: cleared by a stop, which gives it back to the
// shell, or by a continue in the background (after a SIGSTOP, which no handler sees, the
// shell has put its own modes back), and set again only in the foreground. A signal that
// ends the program while the shell has the terminal (stopped, or sent on with bg) leaves it alone.
volatile sig_atomic_t active = 0;
// Nothing was shown yet: there is no screen to leave, only the modes to put back.
volatile sig_atomic_t shown = 0;
// The stop's own handler gave the modes back as it went on: the continue need not again.
volatile sig_atomic_t resumedByStop = 0;
void (*volatile endingCleanup)() noexcept = nullptr;
void (*volatile endingAfterRestore)(int) noexcept = nullptr;
struct sigaction stopAction;

struct Installed {
    int sig;
    struct sigaction previous;
};
std::array<Installed, 64> installed;
size_t installedCount = 0;
sigset_t maskBefore, keyWaitMask;
bool maskChanged = false;

void leaveScreen() {
    if (shown) sendBounded(writeFd, restoreBytes, restoreLength);
}

void putTerminalBack(int fd) {
    leaveScreen();
    tcsetattr(fd, TCSANOW, &beforeModes);
}

void resumeSession(int fd) {
    tcsetattr(fd, TCSANOW, &sessionModes);
    sendBounded(writeFd, resumeBytes, resumeLength);
    active = 1;
}

// How often a program sent on in the background looks whether fg gave it the terminal:
// a shell sends no continue to a job that runs.
constexpr long foregroundLookMs = 100;

}  // namespace

void restoreTerminalAtOnce() {
    const int fd = handlerFd;
    if (fd < 0) return;
    handlerFd = -1;
    // Even the screen a SIGSTOP left up is the shell's to clear once it has the terminal.
    if (active && inForeground(fd)) putTerminalBack(fd);
}

namespace {

extern "C" void restoreAndEnd(int sig) {
    if (auto cleanup = endingCleanup) cleanup();
    restoreTerminalAtOnce();
    if (auto afterRestore = endingAfterRestore) afterRestore(sig);
    // Die of the same signal, so the shell sees what ended the program: the signal is
    // blocked while this runs and is delivered with its default action on return.
    signal(sig, SIG_DFL);
    raise(sig);
}

extern "C" void restoreAndStop(int) {
    const int savedErrno = errno;
    const int fd = handlerFd;
    if (fd >= 0 && active) putTerminalBack(fd);
    active = 0;
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // the process stops here
    sigaction(SIGTSTP, &stopAction, nullptr);
    // Going on in the foreground: the modes now, before the frame this stop may have cut
    // short goes on. The continue's own handler runs once this one has returned.
    if (fd >= 0 && inForeground(fd)) {
        resumeSession(fd);
        resumedByStop = 1;
    }
    continued = 1;
    errno = savedErrno;
}

extern "C" void resumeOnContinue(int) {
    const int savedErrno = errno;
    const int fd = handlerFd;
    // The session's modes every time but after the stop's own handler: after a SIGSTOP,
    // which no handler sees, the shell has put its own back. In the background the
    // terminal is the shell's: the modes wait for the continue that fg sends.
    if (resumedByStop)
        resumedByStop = 0;
    else if (fd >= 0 && inForeground(fd))
        resumeSession(fd);
    else if (fd >= 0)
        active = 0;
    continued = 1;
    errno = savedErrno;
}

extern "C" void noteResize(int) { resized = 1; }

void copyBytes(const std::string& from, char* to, size_t room, size_t& length) {
    length = std::min(from.size(), room);
    std::memcpy(to, from.data(), length);
}

bool isFault(int sig) {
    const std::vector<int>& faults = faultSignals();
    return std::find(faults.begin(), faults.end(), sig) != faults.end();
}

}  // namespace

void setEndingSignalCleanup(void (*cleanup)() noexcept) { endingCleanup = cleanup; }

void setEndingSignalAfterRestore(void (*afterRestore)(int sig) noexcept) { endingAfterRestore = afterRestore; }

void armSignals(const SignalRestore& restore) {
    beforeModes = restore.before;
    sessionModes = restore.session;
    copyBytes(restore.restoreBytes, restoreBytes, sizeof restoreBytes, restoreLength);
    copyBytes(restore.resumeBytes, resumeBytes, sizeof resumeBytes, resumeLength);
    continued = 0;
    resized = 0;
    resumedByStop = 0;
    shown = 0;
    active = 1;
    handlerFd = restore.fd;
    writeFd = restore.outFd >= 0 ? restore.outFd : restore.fd;
    const bool session = restore.fd >= 0;

    // One handler at a time; SIGTTOU held so that a program in the background may still
    // put the terminal back instead of stopping half-way.
    sigset_t mask = outsideEndingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGTTOU, SIGWINCH}) sigaddset(&mask, sig);
    // Held while arming, so that a signal ignored before never meets the handler that
    // replaces its old disposition for a moment.
    sigset_t old;
    sigprocmask(SIG_BLOCK, &mask, &old);
    installedCount = 0;
    auto install = [&](int sig, void (*handler)(int)) {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sa.sa_mask = mask;  // no SA_RESTART: a key wait interrupted by SIGCONT returns
        if (sig == SIGTSTP) stopAction = sa;
        Installed& r = installed[installedCount];
        if (sigaction(sig, &sa, &r.previous) != 0) return;
        r.sig = sig;
        ++installedCount;
        // Ignored when the program started, as under nohup: it stays so.
        if (r.previous.sa_handler == SIG_IGN && !isFault(sig)) {
            sigaction(sig, &r.previous, nullptr);
            --installedCount;
        }
    };
    for (int sig : outsideEndingSignals()) install(sig, restoreAndEnd);
    for (int sig : faultSignals()) install(sig, restoreAndEnd);
    if (session) {
        install(SIGTSTP, restoreAndStop);
        install(SIGCONT, resumeOnContinue);
        install(SIGWINCH, noteResize);
    }
    maskBefore = old;
    keyWaitMask = old;
    maskChanged = session;
    if (session) {
        sigdelset(&keyWaitMask, SIGCONT);
        sigdelset(&keyWaitMask, SIGWINCH);
        sigaddset(&old, SIGCONT);
        sigaddset(&old, SIGWINCH);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const sigset_t& waitMask() { return keyWaitMask; }

void disarmSignals() {
    sigset_t all = outsideEndingSignalSet(), old;
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&all, sig);
    sigprocmask(SIG_BLOCK, &all, &old);
    handlerFd = -1;
    writeFd = -1;
    for (size_t i = 0; i < installedCount; ++i) sigaction(installed[i].sig, &installed[i].previous, nullptr);
    installedCount = 0;
    sigprocmask(SIG_SETMASK, maskChanged ? &maskBefore : &old, nullptr);
    maskChanged = false;
}

bool takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

bool takeResized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

void noteScreenShown() { shown = 1; }

bool sessionActive() { return active != 0; }

bool inForeground(int fd) {
    const pid_t group = tcgetpgrp(fd);
    return group == getpgrp() || (group < 0 && errno == ENOTTY);
}

bool waitForForeground(int fd) {
    for (;;) {
        errno = 0;
        const pid_t group = tcgetpgrp(fd);
        if (group == getpgrp() || (group < 0 && errno == ENOTTY)) break;
        if (group < 0) return false;
        // Running, not stopped, so that a signal that ends the program ends it here too.
        const timespec look{0, foregroundLookMs * 1000000};
        ppoll(nullptr, 0, &look, &keyWaitMask);
    }
    // No handler may meet the modes half set: every signal this file handles waits.
    sigset_t all = outsideEndingSignalSet(), old;
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU}) sigaddset(&all, sig);
    sigprocmask(SIG_BLOCK, &all, &old);
    if (!active && inForeground(fd)) resumeSession(fd);
    continued = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

}  // namespace doduv
