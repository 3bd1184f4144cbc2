// What the fault suites share: the real binary started in a directory of the test's
// choosing (under strace, setpriv or a ulimit when asked), each run in a tmux server
// of its own, the old and saved contents of VX.CFG, and the checks every faulted
// save must pass: exit code, bytes, mode, nothing left behind, the terminal restored.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process_run.h"
#include "support/tmux_harness.h"

namespace doduv::test {

// The old file: numbers in forms the writer never uses, so old, saved and any mix differ.
std::string oldConfig();
// What a save of the old file writes: the same values, each number in plain decimal.
std::string savedConfig();
// The old file as a hand edit left it: line 3 holds 12 instead of $0D, the length kept.
std::string editedConfig();
// The default file the program creates where it finds none (271 bytes).
std::string freshConfig();

enum class Content { old, saved, edited, fresh, missing, other };
Content contentOf(const std::string& path);
const char* nameOf(Content c);

// Runs a command through sh; true when it exits 0.
bool succeeds(const std::string& command);
// A command run when it goes out of scope, after a failed assertion too.
struct Undo {
    std::string command;
    ~Undo() { succeeds(command); }
};
bool isRoot();
// The tool's path as command -v gives it, or empty.
std::string toolPath(const std::string& name);
// strace's path where it can trace here (ptrace allowed), else empty.
std::string usableStrace();
std::string modeOf(const std::string& path);   // the permission bits in octal, as stat -c %a
std::string ownerOf(const std::string& path);  // "uid:gid"
// cap_net_bind_service+ep, as setcap writes it (revision 2), in setfattr's hex.
inline const std::string netBindCapability = "0x0100000200040000000000000000000000000000";
// The file's security.capability in the same hex, or empty when it has none.
std::string capabilityOf(const std::string& path);
// savedConfig() with line n (1-based) replaced.
std::string savedWith(int n, const std::string& text);

// One run of the binary in a tmux pane. The pane's shell records, in recordDir, the
// terminal modes before and after, the exit status and the pid it started; the
// program's TMPDIR is recordDir/tmp, open to every user.
class DoduvPane {
   public:
    struct Options;
    // Runs the program under strace with these arguments; LeakSanitizer cannot run under ptrace.
    static Options underStrace(const std::string& strace, const std::string& arguments);
    struct Options {
        std::string prefix;     // words before the binary, each resolved already: strace ..., setpriv ...
        std::string env;        // more VAR=value words for the program
        std::string before;     // shell commands in the program's own subshell, for example a ulimit
        std::string stderrTo;   // default recordDir/err
        std::string arguments;  // after the binary, each word quoted already: FILE
        Options& withPrefix(std::string words) { return prefix = std::move(words), *this; }
        Options& withEnv(std::string words) { return env = std::move(words), *this; }
        Options& withBefore(std::string commands) { return before = std::move(commands), *this; }
        Options& withStderr(std::string path) { return stderrTo = std::move(path), *this; }
        Options& withArguments(std::string words) { return arguments = std::move(words), *this; }
    };
    DoduvPane(const std::string& recordDir, const std::string& runDir, const Options& options);
    DoduvPane(const DoduvPane&) = delete;
    DoduvPane& operator=(const DoduvPane&) = delete;

    Capture screen() const { return tmux_.capture(); }
    // The terminal's cursor as tmux has it: "x,y flag", 0-based, flag 1 when shown.
    std::string cursor() const { return tmux_.display("#{cursor_x},#{cursor_y} #{cursor_flag}"); }
    void send(const std::string& bytes) const { tmux_.send(bytes); }
    // The main menu; the notice that the file cannot be written, where it comes first, is
    // passed with a key and noted.
    bool waitForMenu() const;
    bool unwritableNoticeShown() const { return unwritableNoticeShown_; }
    bool waitForPrompt() const;
    bool waitForNotice() const;
    // Q once the menu shows, then the answer once "Save Changes?" shows; false when either never showed.
    bool quitAnswering(char answer = 'y') const;
    bool waitForEnd(std::chrono::milliseconds limit = 10000ms) const;
    bool ended() const;
    int status() const;  // -1 while it runs
    std::string err() const;
    std::string temporaryDir() const { return record_ + "/tmp"; }
    // The process the pane started, or under strace the one strace started.
    pid_t programPid() const;
    bool terminalRestored() const;
    // The pane's shell output is back and nothing of the program's screen stays.
    bool shellScreenBack() const;
    bool stderrRedirected() const { return redirected_; }

   private:
    std::string record_;
    bool redirected_;
    Tmux tmux_;
    mutable bool unwritableNoticeShown_ = false;
};

// Where a run must have left the user's version: nowhere, since it was saved or never
// asked for; beside the file; in the run's TMPDIR; or, the report says, in no place.
enum class Rescue { none, beside, temporary, nowhere };

// What a faulted save must end with.
struct Expected {
    int status;
    std::vector<Content> content;             // what the file may hold
    std::string file = "";                    // default: the case's VX.CFG
    std::string mode = "";                    // octal, empty: not checked
    std::vector<std::string> alsoThere = {};  // names the case itself put beside the file
    Rescue rescue = Rescue::none;
    std::string rescued = savedConfig();  // the rescue copy's bytes
    Expected& rescuedIn(Rescue where) { return rescue = where, *this; }
};

// How a run ended, whichever way it was started.
struct RunEnd {
    int status;                // the exit code, or 128 + n after signal n
    std::string err;           // what it wrote to standard error
    std::string temporaryDir;  // its TMPDIR
    bool reportRead = true;    // false when standard error went elsewhere
};

// The process strace started, or pid itself when it is not strace.
pid_t tracedProcess(pid_t pid);

class FaultRun : public TerminalRun {
   protected:
    void TearDown() override;

    // A fresh case directory, 0755, holding dir/ (0755) with the old VX.CFG unless told otherwise.
    void newCase(bool withFile = true);
    std::string caseFile(const std::string& name) const { return case_ + "/" + name; }
    std::string runDir() const { return case_ + "/dir"; }
    std::string config() const { return runDir() + "/VX.CFG"; }

    // The pane records into the case directory, or into record when given (a second run at once).
    std::unique_ptr<DoduvPane> start(const std::string& dir, const DoduvPane::Options& options = {},
                                     const std::string& record = "") const;
    // Starts the binary in dir, answers Q then Y, and waits for its end; the pane stays to be checked.
    std::unique_ptr<DoduvPane> runSave(const std::string& dir, const DoduvPane::Options& options = {},
                                       const std::function<void()>& atMenu = {}) const;
    void expectRun(const DoduvPane& run, const Expected& expected) const;
    // The file, the exit code, the report and the rescue copies, as for any run.
    void expectEnd(const RunEnd& end, const Expected& expected) const;

    // doduv with these arguments started in the run directory, with no terminal and PATH
    // empty, run by prefix's words (strace, setpriv ...); env adds VAR=value words.
    std::unique_ptr<StartedProcess> startDoduv(const std::vector<std::string>& args, const std::string& prefix = "",
                                               const std::vector<std::string>& env = {}) const;
    // doduv --set PAIRS FILE (no FILE when empty) so started, with TMPDIR the case's own.
    std::unique_ptr<StartedProcess> startSet(const std::vector<std::string>& pairs, const std::string& prefix = "",
                                             const std::string& file = "VX.CFG") const;
    RunEnd ended(StartedProcess& p) const;
    RunEnd runSet(const std::vector<std::string>& pairs, const std::string& prefix = "",
                  const std::string& file = "VX.CFG") const {
        return ended(*startSet(pairs, prefix, file));
    }
    // Until a save's copy beside the settings file holds size bytes, or a few seconds.
    bool copyWritten(size_t size) const;
    // The TMPDIR of a --set run.
    std::string setTemporaryDir() const { return case_ + "/tmp"; }

    // Mounts, then unmounts at the end of the test. False when the mount fails.
    bool mount(const std::string& arguments, const std::string& at);
    bool mountTmpfs(const std::string& at, const std::string& size = "1m") {
        return mount("-t tmpfs -o size=" + size + ",mode=755 tmpfs", at);
    }
    // A mount made otherwise (fusefat), unmounted at the end of the test as well.
    void unmountedBySomeoneElse(const std::string& at) { unmountAtEnd(at); }
    // A case whose directory is a fresh tmpfs of the given size holding the old file.
    bool tmpfsCase(const std::string& size);
    // setpriv's words for running as nobody, or empty when that cannot be done here.
    std::string asNobody() const;
    void chattrUsed() { chattrUsed_ = true; }

    void unmountAtEnd(const std::string& at);

    std::string case_;
    std::vector<std::string> mounts_;
    std::vector<Reaped> mountsReaped_;  // detached by the reaper if the test process dies first
    bool chattrUsed_ = false;
    static inline int cases_ = 0;
};

// A fault run that needs strace: skipped (or failed under DODUV_REQUIRE_ALL) without it.
class StraceRun : public FaultRun {
   protected:
    void SetUp() override;
    std::string strace_;
};

}  // namespace doduv::test
