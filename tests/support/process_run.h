// A program run from outside, with no terminal: in a directory of the test's choosing,
// in a session of its own (so /dev/tty cannot be opened), standard input from
// /dev/null, and everything it writes to standard output and error kept.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/reaper.h"

namespace doduv::test {

struct ProcessResult {
    int status = -1;  // as from waitpid
    std::string out, err;
    int exitCode() const;  // -1 when it did not exit
};

struct ProcessOptions {
    std::string dir;               // the working directory; empty: the test's
    std::vector<std::string> env;  // VAR=value words added to the environment, or replacing
    bool noTerminal = true;        // false: it keeps the test's controlling terminal, if any
    rlim_t addressSpace = 0;       // bytes of address space (RLIMIT_AS) for it; 0: the test's own
};

// Started at once and finished later, so that the test can act while it runs.
class StartedProcess {
   public:
    explicit StartedProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~StartedProcess();  // kills it, and what it started, if it was not finished
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    pid_t pid() const { return pid_; }
    // Waits for its end; what it left running in its session is ended then.
    ProcessResult finish();

   private:
    pid_t pid_ = -1;
    std::string outFile_, errFile_;
    Reaped outReaped_, errReaped_, tree_;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace doduv::test
