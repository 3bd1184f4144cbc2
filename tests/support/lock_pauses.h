// The pauses of a wait for a lock, as the tests expect them and as strace shows them: a
// wait whose pauses are answered at once (in-process by a file layer, for the real binary
// by strace's -e inject=clock_nanosleep:retval=0) passes in no time, and so is checked
// pause by pause without a timed test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/write_lock.h"

namespace doduv::test {

using Pauses = std::vector<std::chrono::milliseconds>;

// One whole wait: 1, 2, 4, 8, 16 and 32 ms, then 50 ms each, until what they slept (all of
// each, or half where a signal cuts each short) adds up to lockWaitSeconds. None is zero,
// as a busy wait's would be.
inline Pauses wholeLockWait(bool halfSlept = false) {
    Pauses out;
    std::chrono::microseconds slept{0};
    for (std::chrono::milliseconds step(1); slept < std::chrono::seconds(lockWaitSeconds);
         step = std::min(step * 2, std::chrono::milliseconds(50))) {
        out.push_back(step);
        slept += halfSlept ? std::chrono::microseconds(step) / 2 : step;
    }
    return out;
}

// The clock_nanosleep calls of a trace, each as the length it asked for.
inline Pauses pausesTraced(const std::string& trace) {
    Pauses out;
    for (size_t at = trace.find("clock_nanosleep("); at != std::string::npos;
         at = trace.find("clock_nanosleep(", at + 1)) {
        const size_t sec = trace.find("tv_sec=", at), nsec = trace.find("tv_nsec=", at);
        if (sec == std::string::npos || nsec == std::string::npos) break;
        const std::chrono::nanoseconds asked = std::chrono::seconds(std::atoll(trace.c_str() + sec + 7)) +
                                               std::chrono::nanoseconds(std::atoll(trace.c_str() + nsec + 8));
        out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(asked));
    }
    return out;
}

// "205 pauses, 1 to 50 ms, 10013 ms in all": what a failed comparison shows first.
inline std::string described(const Pauses& pauses) {
    if (pauses.empty()) return "no pause";
    std::chrono::milliseconds all{0};
    for (const auto p : pauses) all += p;
    const auto [least, most] = std::minmax_element(pauses.begin(), pauses.end());
    return std::to_string(pauses.size()) + " pauses, " + std::to_string(least->count()) + " to " +
           std::to_string(most->count()) + " ms, " + std::to_string(all.count()) + " ms in all";
}

// The pauses got are one whole wait's.
inline void expectWholeLockWait(const Pauses& got, bool halfSlept = false) {
    const Pauses want = wholeLockWait(halfSlept);
    EXPECT_EQ(got, want) << described(got) << "; want " << described(want);
}

}  // namespace doduv::test
