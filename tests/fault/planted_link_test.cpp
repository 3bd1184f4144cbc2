// A VX.CFG link planted by another user in a sticky, world-writable directory, tried as
// three users through setpriv: daemon (uid 1) plants the link, nobody (65534) is the
// victim whose file it points to, root owns the directory. Neither the read nor the save
// follows it, in any mode: one line, exit 13, the victim's file unchanged. So too for a
// hard link daemon plants to a private file of root's while fs.protected_hardlinks is off.
//
// The kernel's fs.protected_symlinks, when on, refuses the same links with the same code,
// so every refusal here is checked by its report, which only the program's own check
// writes (the kernel's refusal would read "cannot open it: Permission denied"); and the
// same setup with the link the directory owner's, or the victim's, is followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

constexpr uid_t planter = 1, victim = 65534;
constexpr int permissionDenied = 13;

class PlantedLinkAsRoot : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("three users through setpriv need root");
        setpriv_ = toolPath("setpriv");
        if (setpriv_.empty() || asNobody().empty()) DODUV_SKIP("setpriv cannot change users here");
        std::cout << "fs.protected_symlinks here: " << slurp("/proc/sys/fs/protected_symlinks");
    }

    std::string as(uid_t user) const {
        const std::string id = std::to_string(user);
        return setpriv_ + " --reuid=" + id + " --regid=" + id + " --clear-groups";
    }

    // The victim's file in victim/, and runDir() the shared directory, root's, with a
    // link VX.CFG in it to that file, made by owner.
    void newSharedCase(uid_t linkOwner, mode_t sharedMode = 01777) {
        newCase(false);
        const std::string victimDir = case_ + "/victim";
        std::filesystem::create_directory(victimDir);
        TempDir::write(victimFile(), oldConfig());
        ASSERT_EQ(chown(victimDir.c_str(), victim, victim), 0);
        ASSERT_EQ(chown(victimFile().c_str(), victim, victim), 0);
        ASSERT_EQ(chmod(victimFile().c_str(), 0644), 0);
        ASSERT_EQ(chmod(runDir().c_str(), 01777), 0);  // for the planter to plant in
        ASSERT_TRUE(succeeds(as(linkOwner) + " ln -s ../victim/VX.CFG " + shellQuoted(config())));
        ASSERT_EQ(chmod(runDir().c_str(), sharedMode), 0);
        struct stat st {};
        ASSERT_EQ(lstat(config().c_str(), &st), 0);
        ASSERT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(st.st_uid, linkOwner);
        ASSERT_EQ(ownerOf(runDir()), "0:0");
    }
    std::string victimFile() const { return case_ + "/victim/VX.CFG"; }

    // The victim's run with no terminal, in dir, with PATH as given and TMPDIR the case's own.
    RunEnd runAsVictim(const std::vector<std::string>& args, const std::string& dir, const std::string& path = "") {
        return runAs(as(victim), args, dir, path);
    }
    // The same, run by prefix's words (none: as root).
    RunEnd runAs(const std::string& prefix, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& path = "") {
        const std::string temporary = case_ + "/tmp";
        std::filesystem::create_directory(temporary);
        chmod(temporary.c_str(), 01777);
        std::vector<std::string> argv = wordsOf(prefix);
        argv.push_back(DODUV_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult r = runProcess(argv, {.dir = dir, .env = {"PATH=" + path, "TMPDIR=" + temporary}});
        return {r.exitCode(), r.err, temporary};
    }

    std::string setpriv_;
};

const std::string planted = ": a link of another user (uid 1) in ";

TEST_F(PlantedLinkAsRoot, NoModeReadsThroughTheLink) {
    newSharedCase(planter);
    const std::string here =
        "doduv: VX.CFG: will not follow VX.CFG" + planted + "the current directory, which is sticky and world-writable";
    const std::string named =
        "doduv: ../dir/VX.CFG: will not follow ../dir/VX.CFG" + planted + "the sticky, world-writable directory ../dir";
    const std::string alongPath = "doduv: " + config() + ": will not follow " + config() + planted +
                                  "the sticky, world-writable directory " + runDir();
    const std::string victimDir = case_ + "/victim";
    struct Case {
        std::vector<std::string> args;
        std::string dir, path, report;
    };
    const Case cases[] = {
        {{"--print"}, runDir(), "", here},
        {{"--get", "borderColor"}, runDir(), "", here},
        {{"--check"}, runDir(), "", here},
        {{"--set", "borderColor=1"}, runDir(), "", here},
        {{"--print", "../dir/VX.CFG"}, victimDir, "", named},
        {{"--set", "borderColor=1", "../dir/VX.CFG"}, victimDir, "", named},
        {{"--print"}, case_, runDir(), alongPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " in " + c.dir + (c.path.empty() ? "" : ", PATH=" + c.path));
        const RunEnd end = runAsVictim(c.args, c.dir, c.path);
        EXPECT_EQ(end.status, permissionDenied);
        EXPECT_EQ(end.err, c.report + " (error 13)\n");
        EXPECT_EQ(slurp(victimFile()), oldConfig());
        EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
    }
    EXPECT_EQ(namesIn(case_ + "/tmp"), std::vector<std::string>{});

    // The editor stops before its first screen, the terminal as it was.
    const auto run = start(runDir(), DoduvPane::Options().withPrefix(as(victim)));
    ASSERT_TRUE(run->waitForEnd());
    expectRun(*run, {permissionDenied, {Content::old}});
    EXPECT_EQ(run->err(), here + " (error 13)\n");
}

// The same link, the directory owner's or the victim's own: followed, and the victim's
// file saved in place of the link's target.
TEST_F(PlantedLinkAsRoot, LinksOfTheDirectoryOwnerOrOfTheUserAreFollowed) {
    for (const uid_t owner : {uid_t(0), victim}) {
        SCOPED_TRACE("link of uid " + std::to_string(owner));
        newSharedCase(owner);
        const RunEnd end = runAsVictim({"--set", "sortKey=E"}, runDir());
        EXPECT_EQ(end.status, 0) << end.err;
        EXPECT_EQ(slurp(victimFile()), savedWith(10, "E"));
        struct stat st {};
        EXPECT_EQ(lstat(config().c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    }
}

// The save judges the link again: the directory, writable by all but not sticky when the
// file was read (a link the rule lets through), turned sticky before Y.
TEST_F(PlantedLinkAsRoot, EditorsSaveRefusesALinkThatBecamePlantedMeanwhile) {
    newSharedCase(planter, 0777);
    const auto run = runSave(runDir(), DoduvPane::Options().withPrefix(as(victim)),
                             [&] { ASSERT_EQ(chmod(runDir().c_str(), 01777), 0); });
    expectRun(*run, Expected{permissionDenied, {Content::old}}.rescuedIn(Rescue::beside));
    EXPECT_EQ(run->err().rfind("doduv: VX.CFG: will not follow VX.CFG" + planted +
                                   "the current directory, which is sticky and world-writable; it is unchanged; "
                                   "your changes are in VX.CFG.unsaved-",
                               0),
              0u)
        << run->err();
    EXPECT_EQ(slurp(victimFile()), oldConfig());
}

// fs.protected_hardlinks off for as long as it lives, then as it was, after a failed assertion too.
class HardLinksUnprotected {
   public:
    HardLinksUnprotected() : was_(slurp(path)) { set("0"); }
    ~HardLinksUnprotected() { set(was_); }
    bool off() const { return slurp(path) == "0\n"; }

   private:
    static constexpr const char* path = "/proc/sys/fs/protected_hardlinks";
    static void set(const std::string& value) { std::ofstream(path) << value; }
    std::string was_;
};

const std::string hardLinked =
    ": a file with 2 hard links in the current directory, which is sticky and world-writable, "
    "where any user may have made one";

// daemon links root's private file (0600, in a directory daemon may only search) into the
// shared directory, as only fs.protected_hardlinks off allows: root's runs, in every mode,
// neither read nor write it. A file of one link there, daemon's own, is read as any file.
TEST_F(PlantedLinkAsRoot, HardLinkToRootsPrivateFileIsNotFollowed) {
    newCase(false);
    const std::string secret = caseFile("private/secret.cfg");
    std::filesystem::create_directory(caseFile("private"));
    TempDir::write(secret, oldConfig());
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chmod(runDir().c_str(), 01777), 0);
    {
        const HardLinksUnprotected unprotected;
        if (!unprotected.off()) DODUV_SKIP("cannot turn fs.protected_hardlinks off here");
        ASSERT_TRUE(succeeds(as(planter) + " ln " + shellQuoted(secret) + " " + shellQuoted(config())));
    }
    // The precondition: the planted name is root's file, as the directory is root's.
    ASSERT_EQ(inodeOf(config()), inodeOf(secret));
    ASSERT_EQ(ownerOf(config()), "0:0");
    ASSERT_EQ(ownerOf(runDir()), "0:0");
    const std::string report = "doduv: VX.CFG: will not open VX.CFG" + hardLinked + " (error 13)\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--print"}, {"--get", "borderColor"}, {"--check"}, {"--set", "borderColor=1"}}) {
        SCOPED_TRACE(args[0]);
        const RunEnd end = runAs("", args, runDir());
        EXPECT_EQ(end.status, permissionDenied);
        EXPECT_EQ(end.err, report);
        EXPECT_EQ(slurp(secret), oldConfig());
        EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
    }
    const auto run = start(runDir());
    ASSERT_TRUE(run->waitForEnd());
    expectRun(*run, {permissionDenied, {Content::old}});
    EXPECT_EQ(run->err(), report);
    EXPECT_EQ(namesIn(case_ + "/tmp"), std::vector<std::string>{});

    ASSERT_EQ(unlink(config().c_str()), 0);
    const std::string plain = caseFile("plain.cfg");
    TempDir::write(plain, oldConfig());
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    ASSERT_TRUE(succeeds(as(planter) + " cp " + shellQuoted(plain) + " " + shellQuoted(config())));
    ASSERT_EQ(ownerOf(config()), "1:1");
    const RunEnd own = runAs("", {"--print"}, runDir());
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.err, "");
}

// The save judges the file again: a second name made for it in the shared directory
// between the read and Y.
TEST_F(PlantedLinkAsRoot, EditorsSaveRefusesAFileLinkedMeanwhile) {
    newCase();
    ASSERT_EQ(chmod(runDir().c_str(), 01777), 0);
    const auto run =
        runSave(runDir(), {}, [&] { ASSERT_EQ(link(config().c_str(), caseFile("dir/other").c_str()), 0); });
    expectRun(*run, Expected{permissionDenied, {Content::old}, "", "", {"other"}}.rescuedIn(Rescue::beside));
    EXPECT_EQ(run->err().rfind("doduv: VX.CFG: will not open VX.CFG" + hardLinked +
                                   "; it is unchanged; your changes are in VX.CFG.unsaved-",
                               0),
              0u)
        << run->err();
}

}  // namespace
}  // namespace doduv::test
