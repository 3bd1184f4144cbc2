/*
 * Runs the real program under injected faults and checks what each run leaves behind. A test calls
 * newCase for a fresh directory, then starts the program either in a tmux pane, where a generated
 * shell script leaves its results in small files that the pane's methods poll, or directly as a
 * child process. Both ways reduce to a RunEnd, which expectEnd compares with an Expected. Files
 * are judged byte for byte against generated contents, so a half-written file matches none of
 * them. TearDown undoes mounts and permissions in an order that matters.
 */
#include "fault/fault_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {

// Must stay in step with savedConfig line by line: $0D there becomes 13, 011 becomes 11 (a leading
// zero is not octal), "14 x" becomes 14, 9999 becomes 1 and the empty name before the second $0D
// becomes <DIR>.
std::string oldConfig() {
    std::string s =
        "v1.05\r\n+7\r\n$0D\r\n 9\r\n011\r\n$0e\r\n14 "
        "x\r\n+10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n9999\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    s += "\r\n$0D\r\n";
    for (int i = 2; i <= 30; ++i) s += "EX" + std::to_string(i) + "\r\n+" + std::to_string(i % 16) + "\r\n";
    return s;
}

std::string savedConfig() {
    std::string s =
        "v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    s += "<DIR>\r\n13\r\n";
    for (int i = 2; i <= 30; ++i) s += "EX" + std::to_string(i) + "\r\n" + std::to_string(i % 16) + "\r\n";
    return s;
}

std::string editedConfig() {
    std::string s = oldConfig();
    return s.replace(s.find("$0D"), 3, "012");
}

std::string freshConfig() {
    std::string s =
        "v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    // Thirty pairs of an empty name and a number: 13 for the first, 0 for the others.
    for (int i = 1; i <= 30; ++i) s += i == 1 ? "\r\n13\r\n" : "\r\n0\r\n";
    return s;
}

Content contentOf(const std::string& path) {
    // symlink_status looks at the link itself, so a dangling symbolic link does not count as
    // missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path))) return Content::missing;
    const std::string bytes = slurp(path);
    if (bytes == oldConfig()) return Content::old;
    if (bytes == savedConfig()) return Content::saved;
    if (bytes == editedConfig()) return Content::edited;
    if (bytes == freshConfig()) return Content::fresh;
    return Content::other;
}

const char* nameOf(Content c) {
    switch (c) {
        case Content::old: return "the old content";
        case Content::saved: return "the saved content";
        case Content::edited: return "the hand-edited content";
        case Content::fresh: return "the default file";
        case Content::missing: return "no file";
        case Content::other: break;
    }
    return "neither the old nor the saved content";
}

std::string toolPath(const std::string& name) {
    // The path is pasted into longer command lines, where the newline that command -v prints would
    // end the command early.
    std::string path = shell("command -v " + name);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

std::string usableStrace() {
    const std::string strace = toolPath("strace");
    // strace exits with the status of the program it traced, so tracing true gives 0 only where
    // tracing works. The empty test comes first because the command would otherwise begin with -f.
    return !strace.empty() && succeeds(strace + " -f -o /dev/null -e trace=close true 2>/dev/null") ? strace : "";
}

bool succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

bool isRoot() { return geteuid() == 0; }

std::string modeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "(none)";
    std::ostringstream s;
    // The mask keeps the setuid, setgid and sticky bits and drops the file type: 0100644 gives
    // "644", 01777 gives "1777".
    s << std::oct << (st.st_mode & 07777);
    return s.str();
}

std::string ownerOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "(none)";
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

std::string capabilityOf(const std::string& path) {
    unsigned char value[64];
    // n is -1 when the attribute is absent or longer than the buffer; the loop then does nothing
    // and the result is empty.
    const ssize_t n = getxattr(path.c_str(), "security.capability", value, sizeof value);
    std::string hex;
    for (ssize_t i = 0; i < n; ++i) hex += "0123456789abcdef"[value[i] >> 4], hex += "0123456789abcdef"[value[i] & 15];
    return n > 0 ? "0x" + hex : "";
}

std::string savedWith(int n, const std::string& text) {
    std::string s = savedConfig();
    size_t start = 0;
    // Each step moves start past one line end, so n = 3 takes two steps and lands on "13". Only
    // the text before the next line end is replaced. n must name an existing line.
    for (int i = 1; i < n; ++i) start = s.find("\r\n", start) + 2;
    return s.replace(start, s.find("\r\n", start) - start, text);
}

DoduvPane::Options DoduvPane::underStrace(const std::string& strace, const std::string& arguments) {
    // withEnv assigns, so calling it again on the result drops the leak-check setting instead of
    // adding to it.
    return Options().withPrefix(strace + " -f " + arguments).withEnv(noLeakCheck);
}

DoduvPane::DoduvPane(const std::string& recordDir, const std::string& runDir, const Options& o)
    : record_(recordDir), redirected_(!o.stderrTo.empty()), tmux_(recordDir) {
    // A second run recording in the same place must not find the first one's end.
    for (const char* name : {"status", "stty.before", "stty.after", "err", "err.pipe", "pid"})
        std::filesystem::remove(recordDir + "/" + name);
    std::filesystem::create_directory(temporaryDir());
    // The umask may have narrowed the mode at creation, and a program run as another user must be
    // able to write here.
    chmod(temporaryDir().c_str(), 01777);
    const std::string rec = shellQuoted(recordDir) + "/";
    // Standard error reaches its file through a pipe and cat, so a file-size limit set
    // in before, which holds only for the program, cannot cut the report short.
    const std::string err = o.stderrTo.empty() ? rec + "err.pipe" : shellQuoted(o.stderrTo);
    // With standard error redirected there is no pipe and no reader. Otherwise cat has to be
    // started first, because opening a FIFO for writing blocks until someone reads it.
    const std::string collect =
        o.stderrTo.empty() ? "mkfifo " + rec + "err.pipe\ncat " + rec + "err.pipe > " + rec + "err &\n" : "";
    // The inner sh gets the pid file as $0 and the command as "$@"; exec keeps its pid, so the
    // recorded number becomes that of the program or of strace. o.before sits inside single quotes
    // and must contain none. rc is taken before wait, which would overwrite $?, and wait lets cat
    // finish, so the report is complete once the status exists. The final sleep keeps the pane
    // open for its screen to be read.
    tmux_.start("cd " + shellQuoted(runDir) + " || exit 1\necho shell-before\nstty -g > " + rec + "stty.before\n" +
                collect + "sh -c 'echo $$ > \"$0\"; " + o.before + "\nexec \"$@\"' " + rec +
                "pid env TERM=xterm-256color LANG=C.UTF-8 PATH= TMPDIR=" + rec + "tmp " + o.env + " " + o.prefix + " " +
                shellQuoted(DODUV_BINARY) + " " + o.arguments + " 2> " + err + "\nrc=$?\nwait\necho $rc > " + rec +
                "status\nstty -g > " + rec + "stty.after\nexec sleep 60\n");
}

bool DoduvPane::waitForMenu() const {
    const auto unwritableNotice = [](const Capture& c) {
        for (int y = 1; y <= 25; ++y)
            if (c.row(y).find("The Configuration File Cannot Be Written: ") != std::string::npos) return true;
        return false;
    };
    return waitUntil(
               [&] {
                   const Capture c = screen();
                   // The flag limits this to one key: a later poll may still see the notice, and a
                   // second space could reach the menu.
                   if (!unwritableNoticeShown_ && unwritableNotice(c)) {
                       unwritableNoticeShown_ = true;
                       send(" ");
                   }
                   return menuShown(c) || ended();
               },
               10000ms) &&
           !ended();
}

bool DoduvPane::waitForPrompt() const {
    // An ended program stops the wait at once instead of using up the ten seconds, and the last
    // test turns that case into false.
    return waitUntil([&] { return quitPromptShown(screen()) || ended(); }, 10000ms) && !ended();
}

bool DoduvPane::waitForNotice() const {
    const auto shown = [&] {
        const Capture c = screen();
        for (int y = 1; y <= 25; ++y)
            if (c.row(y).find("A Default Configuration File (VX.CFG) Has Been Created") != std::string::npos)
                return true;
        return false;
    };
    return waitUntil([&] { return shown() || ended(); }, 10000ms) && !ended();
}

// Each key goes out only after the screen it belongs to has appeared, so none is typed ahead into
// another one.
bool DoduvPane::quitAnswering(char answer) const {
    if (!waitForMenu()) return false;
    send("q");
    if (!waitForPrompt()) return false;
    send(std::string(1, answer));
    return true;
}

bool DoduvPane::waitForEnd(std::chrono::milliseconds limit) const {
    return waitUntil([&] { return ended(); }, limit);
}

// The shell creates the file empty before echo fills it, so its content is tested and not its
// existence.
bool DoduvPane::ended() const { return !slurp(record_ + "/status").empty(); }

int DoduvPane::status() const {
    const std::string s = slurp(record_ + "/status");
    // atoi stops at the newline. The shell reports death by signal n as 128 + n, so signal 11
    // reads as 139.
    return s.empty() ? -1 : std::atoi(s.c_str());
}

std::string DoduvPane::err() const { return slurp(record_ + "/err"); }

pid_t tracedProcess(pid_t pid) {
    const std::string id = std::to_string(pid);
    if (slurp("/proc/" + id + "/comm") != "strace\n") return pid;
    // The kernel lists child pids separated by spaces, and the first is taken. The result is 0
    // while strace has no child; check for that before signalling, since kill with pid 0 addresses
    // the caller's own process group.
    std::istringstream children(slurp("/proc/" + id + "/task/" + id + "/children"));
    pid_t child = 0;
    children >> child;
    return child;
}

// The pid is written before exec, so just after the start it may still belong to sh and a traced
// program would not be looked up. Wait for the menu first.
pid_t DoduvPane::programPid() const { return tracedProcess(pid_t(std::atoi(slurp(record_ + "/pid").c_str()))); }

bool DoduvPane::terminalRestored() const {
    // The script writes stty.after later than the status, so an ended run may not have it yet.
    waitUntil([&] { return !slurp(record_ + "/stty.after").empty(); });
    const std::string before = slurp(record_ + "/stty.before");
    // Without the first test, two empty records would pass as equal modes.
    return !before.empty() && before == slurp(record_ + "/stty.after");
}

bool DoduvPane::shellScreenBack() const {
    const Capture c = tmux_.capture();
    bool shellLine = false;
    for (int y = 1; y <= 25; ++y) {
        const std::string row = c.row(y);
        // One row that still holds the program's shading is enough to fail, even if the shell's
        // line is visible.
        if (row.find(shade) != std::string::npos) return false;
        shellLine = shellLine || row.find("shell-before") != std::string::npos;
    }
    return shellLine;
}

void FaultRun::TearDown() {
    tmux_.reset();  // its programs end before their file systems go
    // Last mounted goes first, so a mount inside another is gone before its parent. A busy one is
    // detached lazily.
    for (auto m = mounts_.rbegin(); m != mounts_.rend(); ++m)
        if (!succeeds("umount " + shellQuoted(*m) + " 2>/dev/null"))
            succeeds("umount -l " + shellQuoted(*m) + " 2>/dev/null");
    // Dropped only after the unmounting, so the reaper still covers a test process that dies
    // before this point.
    mountsReaped_.clear();
    // The immutable flag has to go before the chmod, which it would make fail.
    if (chattrUsed_) succeeds("chattr -R -i " + shellQuoted(dir_.string()) + " 2>/dev/null");
    succeeds("chmod -R u+rwX " + shellQuoted(dir_.string()) + " 2>/dev/null");
    TerminalRun::TearDown();
}

void FaultRun::newCase(bool withFile) {
    // The counter is static, so names do not repeat between tests of one process: case-0, case-1
    // and so on.
    case_ = (dir_ / ("case-" + std::to_string(cases_++))).string();
    std::filesystem::create_directory(case_);
    std::filesystem::create_directory(runDir());
    chmod(case_.c_str(), 0755);
    chmod(runDir().c_str(), 0755);
    if (withFile) {
        TempDir::write(config(), oldConfig());
        chmod(config().c_str(), 0644);
    }
}

std::unique_ptr<DoduvPane> FaultRun::start(const std::string& dir, const DoduvPane::Options& options,
                                           const std::string& record) const {
    // Only a separate record directory is made here; case_ must already exist through newCase.
    if (!record.empty()) std::filesystem::create_directories(record);
    return std::make_unique<DoduvPane>(record.empty() ? case_ : record, dir, options);
}

std::unique_ptr<DoduvPane> FaultRun::runSave(const std::string& dir, const DoduvPane::Options& options,
                                             const std::function<void()>& atMenu) const {
    auto run = start(dir, options);
    // atMenu runs while the program waits at its menu, so a fault can be set up after startup and
    // before the save. The results of the waits are ignored here: expectRun reports a run that
    // went wrong.
    if (atMenu && run->waitForMenu()) atMenu();
    run->quitAnswering('y');
    run->waitForEnd();
    return run;
}

void FaultRun::expectRun(const DoduvPane& run, const Expected& want) const {
    // ASSERT leaves this function, since the checks below mean nothing for a program still
    // running.
    ASSERT_TRUE(run.ended()) << "the run did not end:\n" << run.screen().raw;
    if (want.status == 0) {
        EXPECT_FALSE(run.unwritableNoticeShown()) << "a file that was saved was said to be unwritable";
    }
    expectEnd({run.status(), run.err(), run.temporaryDir(), !run.stderrRedirected()}, want);
    EXPECT_TRUE(run.terminalRestored()) << "the terminal modes were not restored";
    EXPECT_TRUE(run.shellScreenBack()) << "the shell's screen is not back:\n" << run.screen().raw;
}

void FaultRun::expectEnd(const RunEnd& run, const Expected& want) const {
    SCOPED_TRACE("exit status " + std::to_string(run.status) + ", standard error: " + run.err);
    const std::string file = want.file.empty() ? config() : want.file;
    const Content got = contentOf(file);
    EXPECT_NE(std::find(want.content.begin(), want.content.end(), got), want.content.end())
        << file << " holds " << nameOf(got);
    EXPECT_EQ(run.status, want.status) << run.err;
    // Codes 1 to 127 are the program's own and must appear in its report, so 5 needs "(error 5)".
    // 0 is success and 128 or more a signal.
    if (run.status > 0 && run.status < 128 && run.reportRead) {
        EXPECT_NE(run.err.find("(error " + std::to_string(run.status) + ")"), std::string::npos)
            << "the report does not carry the code: " << run.err;
    }
    const std::filesystem::path path(file);
    const std::string dir = path.parent_path().string();
    std::vector<std::string> allowed = want.alsoThere;
    allowed.insert(allowed.end(), {path.filename().string(), "VX.CFG", "fill"});
    // Both places are always searched, so a copy in the wrong one is noticed too.
    const std::vector<std::string> beside = unsavedCopiesIn(dir), temporary = unsavedCopiesIn(run.temporaryDir);
    const bool reportRead = run.reportRead;
    // Both cases demand that no copy exists; nowhere also needs the report to say so, which is
    // checked further down.
    if (want.rescue == Rescue::none || want.rescue == Rescue::nowhere) {
        EXPECT_EQ(beside.size() + temporary.size(), 0u) << "a rescue copy where none was to be";
        if (reportRead) {
            EXPECT_EQ(run.err.find("your changes are in"), std::string::npos) << run.err;
        }
    } else {
        const bool near = want.rescue == Rescue::beside;
        const std::vector<std::string>& found = near ? beside : temporary;
        EXPECT_EQ((near ? temporary : beside).size(), 0u) << "a rescue copy in the wrong place";
        EXPECT_EQ(found.size(), 1u) << "no rescue copy " << (near ? "beside the file" : "in TMPDIR");
        // EXPECT does not stop the function, so found may be empty here.
        if (!found.empty()) {
            const std::string copy = (near ? dir : run.temporaryDir) + "/" + found[0];
            EXPECT_EQ(slurp(copy), want.rescued) << copy;
            // The copy lies in the directory scanned below and would otherwise count as left
            // behind.
            if (near) allowed.push_back(found[0]);
            // A copy beside a file in the current directory is named as the user would reach it.
            const std::string named = near && dir == runDir() ? found[0] : copy;
            if (reportRead) {
                EXPECT_NE(run.err.find("; your changes are in " + named + " (error "), std::string::npos) << run.err;
            }
        }
    }
    if (want.rescue == Rescue::nowhere && reportRead) {
        EXPECT_NE(run.err.find("; no copy of your changes could be written either (error "), std::string::npos)
            << run.err;
    }
    for (const std::string& name : namesIn(dir)) {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << "left behind: " << name;
    }
    if (!want.mode.empty()) {
        EXPECT_EQ(modeOf(file), want.mode) << file;
    }
}

std::unique_ptr<StartedProcess> FaultRun::startDoduv(const std::vector<std::string>& args, const std::string& prefix,
                                                     const std::vector<std::string>& env) const {
    // The prefix is split into words and no shell is involved.
    std::vector<std::string> argv = wordsOf(prefix);
    argv.push_back(DODUV_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    // Options already set are kept and ours goes last: "a=1" becomes "a=1:detect_leaks=0".
    const char* asan = std::getenv("ASAN_OPTIONS");
    // LeakSanitizer cannot run under ptrace.
    std::vector<std::string> fullEnv = {
        "PATH=", std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") + "detect_leaks=0"};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    return std::make_unique<StartedProcess>(argv, ProcessOptions{.dir = runDir(), .env = fullEnv});
}

std::unique_ptr<StartedProcess> FaultRun::startSet(const std::vector<std::string>& pairs, const std::string& prefix,
                                                   const std::string& file) const {
    std::filesystem::create_directory(setTemporaryDir());
    chmod(setTemporaryDir().c_str(), 01777);
    std::vector<std::string> args = {"--set"};
    args.insert(args.end(), pairs.begin(), pairs.end());
    if (!file.empty()) args.push_back(file);
    return startDoduv(args, prefix, {"TMPDIR=" + setTemporaryDir()});
}

RunEnd FaultRun::ended(StartedProcess& p) const {
    const ProcessResult r = p.finish();
    // Signals are mapped as the shell does it, SIGKILL to 137, so one Expected serves pane runs
    // and direct runs alike.
    return {WIFSIGNALED(r.status) ? 128 + WTERMSIG(r.status) : r.exitCode(), r.err, setTemporaryDir()};
}

bool FaultRun::copyWritten(size_t size) const {
    return waitUntil(
        [&] {
            // A copy can vanish between the listing and the size query; with an error code the
            // call then returns a value that does not match instead of throwing.
            std::error_code gone;
            for (const std::string& name : namesIn(runDir()))
                if (name.rfind(".doduv-", 0) == 0 && std::filesystem::file_size(runDir() + "/" + name, gone) == size)
                    return true;
            return false;
        },
        5000ms);
}

void StraceRun::SetUp() {
    FaultRun::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here.
    if (IsSkipped() || HasFatalFailure()) return;
    strace_ = usableStrace();
    if (strace_.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
}

bool FaultRun::tmpfsCase(const std::string& size) {
    // The file is written after mounting, because the mount would hide one written before.
    newCase(false);
    if (!mount("-t tmpfs -o size=" + size + ",mode=755 tmpfs", runDir())) return false;
    TempDir::write(config(), oldConfig());
    chmod(config().c_str(), 0644);
    return true;
}

std::string FaultRun::asNobody() const {
    const std::string setpriv = toolPath("setpriv");
    const std::string words = setpriv + " --reuid=65534 --regid=65534 --clear-groups";
    // The trial shows both that the user can be switched and that the new user can reach the test
    // directory.
    if (setpriv.empty() || !succeeds(words + " test -x " + shellQuoted(dir_.string()))) return "";
    return words;
}

bool FaultRun::mount(const std::string& arguments, const std::string& at) {
    if (!succeeds("mount " + arguments + " " + shellQuoted(at) + " 2>/dev/null")) return false;
    // Registered only after success, so TearDown never unmounts something this test did not mount.
    unmountAtEnd(at);
    return true;
}

void FaultRun::unmountAtEnd(const std::string& at) {
    mounts_.push_back(at);
    mountsReaped_.emplace_back(Reaped::Kind::mount, at);
}

}  // namespace doduv::test
