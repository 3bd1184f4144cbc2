// A test that cannot run here (a tool, a terminfo entry or a privilege missing) skips
// with its reason; with DODUV_REQUIRE_ALL=1, as CI and the README's test command set it,
// it fails instead, so nothing is skipped quietly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace doduv::test {

inline bool everyTestRequired() {
    const char* v = std::getenv("DODUV_REQUIRE_ALL");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace doduv::test

#define DODUV_SKIP(reason)                                                         \
    do {                                                                           \
        if (::doduv::test::everyTestRequired())                                    \
            FAIL() << "cannot run here, and DODUV_REQUIRE_ALL is set: " << reason; \
        else                                                                       \
            GTEST_SKIP() << reason;                                                \
    } while (0)
