// Everything a handler or the restore touches is prepared in fixed storage before the
// handlers are installed; they call only fcntl, write, poll, clock_gettime, tcsetattr,
// tcgetpgrp, getpgrp, sigaction, sigprocmask, signal and raise. In the background the
// terminal is the shell's: nothing is written there and no mode is set, by a handler, by
// the restore or by the key loop.
#include "terminal/terminal_signals.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "ending/end_steps.h"
#include "ending/ending_signals.h"
#include "terminal/terminal_device.h"

namespace doduv {

namespace {

volatile sig_atomic_t handlerFd = -1, writeFd = -1;
struct termios beforeModes, sessionModes;
char restoreBytes[512], resumeBytes[256], shapeBytes[64];
size_t restoreLength = 0, resumeLength = 0, shapeLength = 0;
volatile sig_atomic_t continued = 0, resized = 0;
// The terminal is in the program's modes: cleared by a stop, which gives it back to the
// shell, or by a continue in the background (after a SIGSTOP, which no handler sees, the
// shell has put its own modes back), and set again only in the foreground. A signal that
// ends the program while the shell has the terminal (stopped, or sent on with bg) leaves it alone.
volatile sig_atomic_t active = 0;
// Nothing was shown yet: there is no screen to leave, only the modes to put back.
volatile sig_atomic_t shown = 0;
// The cursor may have the program's shape: the restore sends shapeBytes too.
volatile sig_atomic_t cursorShaped = 0;
// The stop's own handler gave the modes back as it went on: the continue need not again.
volatile sig_atomic_t resumedByStop = 0;
struct sigaction stopAction;

struct Installed {
    int sig;
    struct sigaction previous;
};
std::array<Installed, 3> installed;
size_t installedCount = 0;
sigset_t maskBefore, keyWaitMask;

void leaveScreen() {
    if (shown) sendBounded(writeFd, restoreBytes, restoreLength);
    if (shown && cursorShaped) sendBounded(writeFd, shapeBytes, shapeLength);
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

// The end step: the terminal back as an ending signal leaves it, once.
void restoreTerminalAtOnce() noexcept {
    const int fd = handlerFd;
    if (fd < 0) return;
    handlerFd = -1;
    // Even the screen a SIGSTOP left up is the shell's to clear once it has the terminal.
    if (active && inForeground(fd)) putTerminalBack(fd);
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

// The signals that touch the terminal: this file's three, the ending ones (whose end step
// is the restore here), and SIGTTOU, held so that a program in the background may put the
// terminal back instead of stopping half-way. None may cut a handler or the modes short.
sigset_t terminalSignalSet() {
    sigset_t set = endingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGTTOU, SIGWINCH}) sigaddset(&set, sig);
    return set;
}

void copyBytes(const std::string& from, char* to, size_t room, size_t& length) {
    length = std::min(from.size(), room);
    std::memcpy(to, from.data(), length);
}

}  // namespace

void armSignals(const SignalRestore& restore) {
    beforeModes = restore.before;
    sessionModes = restore.session;
    copyBytes(restore.restoreBytes, restoreBytes, sizeof restoreBytes, restoreLength);
    copyBytes(restore.resumeBytes, resumeBytes, sizeof resumeBytes, resumeLength);
    copyBytes(restore.shapeBytes, shapeBytes, sizeof shapeBytes, shapeLength);
    cursorShaped = 0;
    continued = 0;
    resized = 0;
    resumedByStop = 0;
    shown = 0;
    active = 1;
    handlerFd = restore.fd;
    writeFd = restore.outFd >= 0 ? restore.outFd : restore.fd;
    setRestoreStep(restoreTerminalAtOnce);

    // One handler at a time, none in the middle of an ending signal's.
    const sigset_t mask = terminalSignalSet();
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
        // Ignored when the program started: it stays so.
        if (r.previous.sa_handler == SIG_IGN) {
            sigaction(sig, &r.previous, nullptr);
            --installedCount;
        }
    };
    install(SIGTSTP, restoreAndStop);
    install(SIGCONT, resumeOnContinue);
    install(SIGWINCH, noteResize);
    maskBefore = old;
    keyWaitMask = old;
    sigdelset(&keyWaitMask, SIGCONT);
    sigdelset(&keyWaitMask, SIGWINCH);
    sigaddset(&old, SIGCONT);
    sigaddset(&old, SIGWINCH);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const sigset_t& waitMask() { return keyWaitMask; }

void disarmSignals() {
    sigset_t all = endingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&all, sig);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    setRestoreStep(nullptr);
    handlerFd = -1;
    writeFd = -1;
    for (size_t i = 0; i < installedCount; ++i) sigaction(installed[i].sig, &installed[i].previous, nullptr);
    installedCount = 0;
    sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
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

void noteCursorShaped(bool shaped) { cursorShaped = shaped; }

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
    // No handler may meet the modes half set.
    const sigset_t all = terminalSignalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all, &old);
    if (!active && inForeground(fd)) resumeSession(fd);
    continued = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

}  // namespace doduv
