// The real binary on a pseudo-terminal the test holds the other end of: keys go in as
// raw bytes, what the program writes is replayed into a TerminalModel, and the test may
// stop reading altogether, as a stuck connection does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/reaper.h"
#include "support/terminal_model.h"

namespace doduv::test {

class PtyRun {
   public:
    // TERM=xterm-256color, C.UTF-8 and a PATH, with the sanitizers' options passed on.
    static std::vector<std::string> usualEnvironment();

    // Starts the binary (argv[0], doduv unless given) in dir with exactly the environment given, on a cols x rows
    // terminal that is its controlling terminal, the signals in ignored ignored (as nohup
    // does); its standard error goes to dir/stderr.txt.
    PtyRun(const std::string& dir, const std::vector<std::string>& env, int cols = 80, int rows = 25,
           const std::vector<int>& ignored = {}, const std::vector<std::string>& argv = {DODUV_BINARY});
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    pid_t pid() const { return pid_; }
    void send(std::string_view bytes) const;
    // Reads what the program writes, into the model, until done holds or limit passes.
    bool readUntil(const std::function<bool(const TerminalModel&)>& done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Reads for a while, so that the program has answered everything sent so far.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
    void resize(int cols, int rows) const;
    // Closes the test's end: the terminal is gone, as when a connection drops.
    void hangUp();
    // From the main menu: Escape, then N at the quit prompt; true once it ended with 0.
    bool quitWithoutSaving();
    // The terminal's modes (stty -g), now and before the program started.
    std::string modes() const;
    const std::string& initialModes() const { return initial_; }
    // The wait status once the program has ended within limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // The system call the program is blocked in, as /proc/PID/syscall numbers it; -1 if none.
    long blockedIn() const;
    const TerminalModel& screen() const { return model_; }
    // Every byte the program has written so far, as it came.
    const std::string& output() const { return output_; }

   private:
    bool readOnce(int timeoutMs);
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string slave_, initial_, output_;
    TerminalModel model_;
    Reaped tree_;
};

}  // namespace doduv::test
