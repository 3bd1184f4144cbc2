// What a save keeps of a file beyond its bytes: its POSIX ACL and extended attributes,
// seen with getfacl and getfattr before and after, through the copy where the copy can
// carry them all and by the rewrite in place where it cannot; the set-id bits and file
// capabilities a rewrite's write clears, put back or said to be lost; and the default
// file, given the directory's default ACL as any new file. Root makes the users' files
// and runs the others through setpriv.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

class KeptAttributesAsRoot : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("making files of other users needs root");
        if (toolPath("setfacl").empty() || toolPath("setfattr").empty())
            DODUV_SKIP("setfacl and setfattr (Debian: acl, attr) are needed");
        nobody_ = asNobody();
        if (nobody_.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    }

    // Runs a command in the run directory; a failure is the test's.
    void inDir(const std::string& command) {
        ASSERT_TRUE(succeeds("cd " + shellQuoted(runDir()) + " && " + command)) << command;
    }
    // What getfacl and getfattr show of the file: every ACL entry and every attribute.
    std::string shown() const {
        return shell("cd " + shellQuoted(runDir()) + " && getfacl VX.CFG 2>&1; getfattr -d -m - VX.CFG 2>&1");
    }

    std::string nobody_;
};

TEST_F(KeptAttributesAsRoot, AclAndAttributesAreKeptByTheCopyOrTheRewrite) {
    struct Case {
        const char* who;
        std::string setup;  // run in the directory after the old file is made
        bool asNobody;
        bool byCopy;  // the copy can carry all of it, else the file is rewritten
        std::string straceInjection = "";
    };
    const std::string acl = "setfacl -m u:nobody:rw VX.CFG && setfattr -n user.k -v 'a value' VX.CFG";
    const Case cases[] = {
        {"root, the file root's", "chmod 640 VX.CFG && " + acl, false, true},
        // The ACL's user may write the file and the directory but cannot give a copy root as owner.
        {"the ACL's user", "chmod 777 . && chmod 640 VX.CFG && " + acl, true, false},
        {"the owner, not root",
         "chown 65534:65534 . VX.CFG && chmod 640 VX.CFG && setfacl -m u:daemon:rw VX.CFG && "
         "setfattr -n user.k -v v VX.CFG",
         true, true},
        // A new file takes an ACL from the directory's default; the copy must not keep it.
        {"root, the directory with a default ACL", "setfacl -d -m u:daemon:rw . && setfattr -n user.k -v v VX.CFG",
         false, true},
        {"root, an attribute the copy cannot take", "chmod 640 VX.CFG && " + acl, false, false,
         "-e inject=fsetxattr:error=EPERM:when=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        newCase();
        if (!succeeds("cd " + shellQuoted(runDir()) +
                      " && setfacl -m u:daemon:r VX.CFG && setfattr -n user.t -v 1 "
                      "VX.CFG && setfacl -b VX.CFG && setfattr -x user.t VX.CFG"))
            DODUV_SKIP("the file system of " << runDir() << " takes no ACL or no user attributes");
        inDir(c.setup);
        const std::string before = shown(), mode = modeOf(config()), owner = ownerOf(config());
        // The precondition: there is something to keep, beyond what the bits say.
        ASSERT_NE(before.find("user.k="), std::string::npos) << before;
        if (c.setup.find("setfacl -m") != std::string::npos) {
            ASSERT_NE(before.find("mask::rw-"), std::string::npos) << before;
        }
        const ino_t inode = inodeOf(config());
        DoduvPane::Options options;
        if (!c.straceInjection.empty()) {
            const std::string strace = usableStrace();
            if (strace.empty()) DODUV_SKIP("strace cannot trace here");
            options = DoduvPane::underStrace(strace, "-o /dev/null -e trace=fsetxattr " + c.straceInjection);
        }
        if (c.asNobody) options.prefix = nobody_ + " " + options.prefix;
        expectRun(*runSave(runDir(), options), {0, {Content::saved}, "", mode});
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(ownerOf(config()), owner);
        EXPECT_EQ(inodeOf(config()) != inode, c.byCopy) << (c.byCopy ? "rewritten in place" : "replaced by a copy");
    }
}

// The new file gets from the directory's default ACL what touch's file gets (mask rw-),
// so the user the ACL names may then save it.
TEST_F(KeptAttributesAsRoot, DefaultFileTakesTheDirectorysDefaultAcl) {
    newCase(false);
    if (!succeeds("setfacl -d -m u:nobody:rw " + shellQuoted(runDir()) + " 2>/dev/null"))
        DODUV_SKIP("the file system of " << runDir() << " takes no ACL");
    inDir("touch probe");
    const std::string touched = shell("cd " + shellQuoted(runDir()) + " && getfacl --omit-header probe");
    inDir("rm probe");
    // The precondition: the mask a 0666 creation gives, wider than a 0644 file's.
    ASSERT_NE(touched.find("mask::rw-"), std::string::npos) << touched;
    const auto made = start(runDir());
    ASSERT_TRUE(made->waitForNotice()) << made->err();
    made->send("x");
    ASSERT_TRUE(made->quitAnswering('n'));
    ASSERT_TRUE(made->waitForEnd());
    expectRun(*made, {0, {Content::fresh}});
    EXPECT_EQ(shell("cd " + shellQuoted(runDir()) + " && getfacl --omit-header VX.CFG"), touched);
    expectEnd(runSet({"sortKey=E"}, nobody_), {0, {Content::other}});
    // The default file as a save writes it (line 27 <DIR>), line 10 changed.
    EXPECT_EQ(slurp(config()), defaultConfigWith({{10, "E"}, {27, "<DIR>"}}));
}

// A write by a user without CAP_FSETID clears the set-user-ID bit, and any write the file
// capabilities: put back where the user may, else said in one line, the save made.
TEST_F(KeptAttributesAsRoot, SetIdBitsAndCapabilitiesAfterARewriteInPlace) {
    struct Case {
        const char* who;
        std::string setup;  // in the directory, VX.CFG made, with a second name so it is rewritten in place
        std::string prefix;
        std::string mode, note;
        bool capabilityKept;
    };
    const std::string capability = "setfattr -n security.capability -v " + netBindCapability + " VX.CFG";
    const Case cases[] = {
        {"the owner", "chown 65534:65534 . VX.CFG && chmod 6664 VX.CFG", nobody_, "6664", "", true},
        {"root, with file capabilities", "chmod 6755 VX.CFG && " + capability, "", "6755", "", true},
        {"a user of the file's group, who may not chmod it", "chgrp 65534 VX.CFG && chmod 6664 VX.CFG", nobody_, "2664",
         "doduv: VX.CFG: saved in place, but its mode is 2664, not 6664 as before (Operation not permitted)\n", true},
        {"a user who may not set file capabilities", "chmod 666 VX.CFG && " + capability, nobody_, "666",
         "doduv: VX.CFG: saved in place, but its file capabilities (security.capability) could not be put back "
         "(Operation not permitted)\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        newCase();
        inDir("ln VX.CFG other && " + c.setup);
        const std::string before = capabilityOf(config());
        const RunEnd end = runSet({"sortKey=E"}, c.prefix);
        expectEnd(end, {0, {Content::other}, "", c.mode, {"other"}});
        EXPECT_EQ(end.err, c.note);
        EXPECT_EQ(slurp(config()), savedWith(10, "E"));
        EXPECT_EQ(capabilityOf(config()) == before, c.capabilityKept) << capabilityOf(config());
        EXPECT_EQ(capabilityOf(config()).empty(),
                  c.setup.find("security.capability") == std::string::npos || !c.capabilityKept);
    }
}

}  // namespace
}  // namespace doduv::test
