// Saves that the system refuses, each ending with its error code and the old file
// intact: a read-only mount (30), a full tmpfs (28), an immutable file (1), a
// directory nobody may write in (13), and all that with standard error unwritable.
// Mounts, chattr and setpriv need root; without it each case skips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

class EnvironmentFault : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("mounts, chattr and setpriv need root");
    }

    // A case whose directory is a fresh tmpfs of the given size holding the old file.
    bool tmpfsCase(const std::string& size) {
        newCase(false);
        if (!mount("-t tmpfs -o size=" + size + ",mode=755 tmpfs", runDir())) return false;
        TempDir::write(config(), oldConfig());
        chmod(config().c_str(), 0644);
        return true;
    }

    bool immutable(const std::string& paths) {
        chattrUsed();
        return succeeds("chattr +i " + paths + " 2>/dev/null");
    }

    // setpriv's words for running as nobody, or empty when that cannot be done here.
    std::string asNobody() {
        std::string setpriv = shell("command -v setpriv");
        while (!setpriv.empty() && setpriv.back() == '\n') setpriv.pop_back();
        const std::string words = setpriv + " --reuid=65534 --regid=65534 --clear-groups";
        if (setpriv.empty() || !succeeds(words + " test -x " + shellQuoted(dir_.string()))) return "";
        return words;
    }
};

TEST_F(EnvironmentFault, ReadOnlyMount) {
    if (!tmpfsCase("1m") || !succeeds("mount -o remount,ro " + shellQuoted(runDir())))
        DODUV_SKIP("cannot mount a tmpfs here");
    expectRun(*runSave(runDir()), Expected{30, {Content::old}}.rescuedIn(Rescue::temporary));
}

TEST_F(EnvironmentFault, FullTmpfs) {
    if (!tmpfsCase("64k")) DODUV_SKIP("cannot mount a tmpfs here");
    succeeds("dd if=/dev/zero of=" + shellQuoted(runDir() + "/fill") + " bs=4k 2>/dev/null");
    expectRun(*runSave(runDir()), Expected{28, {Content::old}}.rescuedIn(Rescue::temporary));
}

TEST_F(EnvironmentFault, ImmutableFile) {
    newCase();
    if (!immutable(shellQuoted(config()))) DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), Expected{1, {Content::old}}.rescuedIn(Rescue::beside));
}

TEST_F(EnvironmentFault, ImmutableDirectoryAndFile) {
    newCase();
    if (!immutable(shellQuoted(config()) + " " + shellQuoted(runDir())))
        DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), Expected{1, {Content::old}}.rescuedIn(Rescue::temporary));
}

// An immutable directory refuses the new copy, but the file itself may still be
// written: the save falls back to rewriting it in place.
TEST_F(EnvironmentFault, ImmutableDirectoryWritableFile) {
    newCase();
    if (!immutable(shellQuoted(runDir()))) DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), {0, {Content::saved}});
}

TEST_F(EnvironmentFault, DirectoryWithoutWritePermissionAsNobody) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    newCase();
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)),
              Expected{13, {Content::old}}.rescuedIn(Rescue::temporary));
    // The same directory with a file nobody may write: the in-place fallback.
    newCase();
    chmod(config().c_str(), 0666);
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)), {0, {Content::saved}});
}

// Standard error unwritable: the report is lost, the exit code still carries the error.
TEST_F(EnvironmentFault, ReadOnlyMountWithStandardErrorFull) {
    if (!tmpfsCase("1m") || !succeeds("mount -o remount,ro " + shellQuoted(runDir())))
        DODUV_SKIP("cannot mount a tmpfs here");
    expectRun(*runSave(runDir(), DoduvPane::Options().withStderr("/dev/full")),
              Expected{30, {Content::old}}.rescuedIn(Rescue::temporary));
}

}  // namespace
}  // namespace doduv::test
