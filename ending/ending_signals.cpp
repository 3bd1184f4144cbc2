#include "ending/ending_signals.h"

#include <string_view>

#include "ending/program_exit.h"

namespace doduv {

namespace {

struct EndingSignal {
    int sig;
    const char* name;
    bool fault;
};

constexpr EndingSignal endingSignals[] = {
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
    for (const EndingSignal& e : endingSignals)
        if (e.fault == fault) s.push_back(e.sig);
    return s;
}

}  // namespace

const std::vector<int>& outsideEndingSignals() {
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

sigset_t outsideEndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : outsideEndingSignals()) sigaddset(&set, sig);
    return set;
}

void reportEndingSignal(int sig, const char* clause) noexcept {
    const char* name = sig == SIGRTMIN ? "SIGRTMIN" : sig == SIGRTMAX ? "SIGRTMAX" : nullptr;
    for (const EndingSignal& e : endingSignals)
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
