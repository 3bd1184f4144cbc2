/*
 * Builds each of the two signal lists once, on first use, and makes a fresh sigset_t from the
 * outside one for calls that take a mask.
 */
#include "base/ending_signals.h"

namespace doduv {

const std::vector<int>& outsideEndingSignals() {
    static const std::vector<int> all = [] {
        std::vector<int> s = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
        // In glibc these bounds are function calls, not constants, so the range is added at run
        // time.
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
        return s;
    }();
    return all;
}

const std::vector<int>& faultSignals() {
    static const std::vector<int> all = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    return all;
}

sigset_t outsideEndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : outsideEndingSignals()) sigaddset(&set, sig);
    return set;
}

}  // namespace doduv
