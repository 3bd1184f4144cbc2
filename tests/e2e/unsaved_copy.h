// What every way out of the editor but the quit prompt must leave when changes were not
// saved: one rescue copy beside the file, with the changed record's bytes and mode 0600,
// and the one line on standard error that names it; with nothing unsaved, none.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tmux_harness.h"

namespace doduv::test {

// err must be before, the copy's name as the report gives it, then after and a line end.
inline void expectOneUnsavedCopy(const std::string& dir, const std::string& bytes, const std::string& err,
                                 const std::string& before, const std::string& after = "") {
    const std::vector<std::string> copies = unsavedCopiesIn(dir);
    ASSERT_EQ(copies.size(), 1u) << "report: " << err;
    const std::string copy = dir + "/" + copies[0];
    EXPECT_EQ(copies[0].size(), std::string("VX.CFG.unsaved-XXXXXX").size()) << copies[0];
    EXPECT_EQ(slurp(copy), bytes);
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(err, before + "; your changes are in " + copies[0] + after + "\n");
}

// Line 17 stepped from 1 to 0, the first setting of VX Defaults, as a save would write it.
inline std::string firstSettingStepped() { return defaultConfigWith({{17, "0"}, {27, "<DIR>"}}); }

}  // namespace doduv::test
