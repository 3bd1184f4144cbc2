// What a test owns outside its own process, and who ends it. Each owner (a folder, a tmux
// server, a child process, a mount) undoes itself in its destructor, so a failed assertion
// or an exception still ends it; and each registers with a reaper, a process of the test
// binary's own that holds a socket from the test process and, when the test process ends
// however it ends (SIGKILL from a ctest timeout, a crash), undoes whatever is still
// registered. Every process a test starts also carries a mark in its environment: the
// reaper ends marked processes, and a test that leaves one running fails.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace doduv::test {

struct ProcessId;

// One thing the reaper undoes if the test process ends before its owner has. The owner
// undoes it itself first, then lets the registration go.
class Reaped {
   public:
    enum class Kind : char {
        path = 'p',         // removed with everything it holds
        processTree = 't',  // "PID STARTED": the process, its descendants and, when it leads one, its session
        tmuxServer = 'x',   // the tmux server on this socket, killed
        mount = 'm',        // detached
    };
    Reaped() = default;
    Reaped(Kind kind, std::string what);
    static Reaped tree(const ProcessId& root);
    ~Reaped() { release(); }
    Reaped(Reaped&& other) noexcept;
    Reaped& operator=(Reaped&& other) noexcept;
    void release();

   private:
    std::string message_;  // the registration as sent, empty once released
};

// $TMPDIR when it is set and not empty, else /tmp.
std::string temporaryBase();

// A folder of the test's own, made with mkdtemp under $TMPDIR (else /tmp), so no folder
// another run left or still uses can be taken for it; removed with everything it holds
// when this ends (failed test or not: what went wrong is in the failure messages).
class ScratchDir {
   public:
    explicit ScratchDir(const std::string& prefix = "doduv-test", mode_t mode = 0700,
                        const std::string& base = temporaryBase());
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

   private:
    std::string path_;
    Reaped reaped_;
};

// Removes path and everything under it, whatever their modes (and, for root, immutable
// flags), never crossing into another mounted file system.
void removeTree(const std::string& path);

// A process as it was seen: its pid and when it started, so that a pid the system has
// since given to another process (pids wrap, at 32768 on many systems) is not taken for it.
struct ProcessId {
    pid_t pid = 0;
    unsigned long long started = 0;  // in clock ticks after boot; 0 when it was not found
};
ProcessId processId(pid_t pid);
// Whether that process still runs (a zombie has ended).
bool running(const ProcessId& process);

// The process, every descendant of it and, when it leads a session, every process of that
// session with theirs: stopped first, so none can start another unseen, then killed.
// Returns once none of them runs (a zombie left for its parent to reap counts as ended).
void endProcessTree(const ProcessId& root);
// The same processes as they are now, the root first.
std::vector<pid_t> processTree(const ProcessId& root);
// Its arguments, a blank between them.
std::string commandLine(pid_t pid);
// The running processes this test process started, its mark in their environment (the
// processes that run with an environment of their own are ended through their owners).
std::vector<pid_t> markedProcesses();

}  // namespace doduv::test
