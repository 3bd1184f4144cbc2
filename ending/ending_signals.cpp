#include "ending/ending_signals.h"

#include <string_view>
#include <vector>

#include "ending/end_steps.h"
#include "ending/program_exit.h"

namespace doduv {

namespace {

// Every ending and fault signal with its name; fault: raised by a fault of the program itself.
struct NamedSignal {
    int sig;
    const char* name;
    bool fault;
};

constexpr NamedSignal namedSignals[] = {
    {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},       {SIGINT, "SIGINT", false},
    {SIGQUIT, "SIGQUIT", false}, {SIGUSR1, "SIGUSR1", false},     {SIGUSR2, "SIGUSR2", false},
    {SIGPIPE, "SIGPIPE", false}, {SIGALRM, "SIGALRM", false},     {SIGVTALRM, "SIGVTALRM", false},
    {SIGPROF, "SIGPROF", false}, {SIGXCPU, "SIGXCPU", false},     {SIGIO, "SIGIO", false},
    {SIGPWR, "SIGPWR", false},   {SIGSTKFLT, "SIGSTKFLT", false}, {SIGABRT, "SIGABRT", true},
    {SIGSEGV, "SIGSEGV", true},  {SIGBUS, "SIGBUS", true},        {SIGFPE, "SIGFPE", true},
    {SIGILL, "SIGILL", true},    {SIGTRAP, "SIGTRAP", true},      {SIGSYS, "SIGSYS", true},
};

std::vector<int> signalsWhere(bool fault) {
    std::vector<int> s;
    for (const NamedSignal& e : namedSignals)
        if (e.fault == fault) s.push_back(e.sig);
    return s;
}

const std::vector<int>& endingSignals() {
    static const std::vector<int> all = [] {
        std::vector<int> s = signalsWhere(false);
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
        return s;
    }();
    return all;
}

const std::vector<int>& faultSignals() {
    static const std::vector<int> all = signalsWhere(true);
    return all;
}

}  // namespace

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : endingSignals()) sigaddset(&set, sig);
    return set;
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t set = endingSignalSet();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

namespace {

extern "C" void endOnSignal(int sig) {
    const char* clause = runEndSteps(false);
    if (*clause) reportEndingSignal(sig, clause);
    // Die of the same signal, so the shell sees what ended the program: the signal is
    // blocked while this runs and is delivered with its default action on return.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void armEndingSignals() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    // One handler at a time, and none of the terminal's (stop, continue, resize) in the middle
    // of this one; SIGTTOU held so that a program in the background may still put the
    // terminal back instead of stopping half-way.
    sigset_t mask = endingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGTTOU, SIGWINCH}) sigaddset(&mask, sig);
    // Held while arming, so that a signal ignored before never meets the handler that
    // replaces its old disposition for a moment.
    sigset_t old;
    sigprocmask(SIG_BLOCK, &mask, &old);
    struct sigaction sa {};
    sa.sa_handler = endOnSignal;
    sa.sa_mask = mask;
    auto install = [&sa](int sig, bool keepIgnored) {
        struct sigaction previous {};
        if (sigaction(sig, &sa, &previous) != 0) return;
        // Ignored when the program started, as under nohup: it stays so.
        if (keepIgnored && previous.sa_handler == SIG_IGN) sigaction(sig, &previous, nullptr);
    };
    for (int sig : endingSignals()) install(sig, true);
    for (int sig : faultSignals()) install(sig, false);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void reportEndingSignal(int sig, const char* clause) noexcept {
    const char* name = sig == SIGRTMIN ? "SIGRTMIN" : sig == SIGRTMAX ? "SIGRTMAX" : nullptr;
    for (const NamedSignal& e : namedSignals)
        if (e.sig == sig) name = e.name;
    // Any other real-time signal as kill -l names it from SIGRTMIN, any other number as itself.
    char numbered[32] = "SIGRTMIN+";
    if (name == nullptr) {
        const bool realTime = sig > SIGRTMIN && sig < SIGRTMAX;
        size_t at = realTime ? std::string_view(numbered).size() : 0;
        char digits[12];
        size_t n = 0;
        for (unsigned v = unsigned(realTime ? sig - SIGRTMIN : sig); n == 0 || v > 0; v /= 10)
            digits[n++] = char('0' + v % 10);
        if (!realTime)
            for (char c : std::string_view("signal ")) numbered[at++] = c;
        while (n > 0) numbered[at++] = digits[--n];
        numbered[at] = 0;
        name = numbered;
    }
    writeReportAtOnce({"doduv: ended by ", name, clause, "\n"});
}

}  // namespace doduv
