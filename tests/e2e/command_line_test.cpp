// The real binary from outside, without a terminal: --help, --version, bad arguments,
// no terminal at all, the man page and what cmake --install puts where.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/skip.h"

namespace doduv {
namespace {

struct Outcome {
    int status = -1;  // as from waitpid
    std::string out, err;
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

std::string readAll(int fd) {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    return s;
}

// Runs argv with stdin from /dev/null; noTerminal starts it in a session of its own,
// which has no controlling terminal, so /dev/tty cannot be opened.
Outcome run(std::vector<std::string> argv, bool noTerminal = false) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (noTerminal) setsid();
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]), close(errPipe[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]), close(errPipe[1]);
    Outcome r;
    // Standard error is small here; read standard output to its end first.
    r.out = readAll(outPipe[0]);
    r.err = readAll(errPipe[0]);
    close(outPipe[0]), close(errPipe[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

int lineCount(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    const Outcome help = run({DODUV_BINARY, "--help"});
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_EQ(help.out.rfind("Usage: doduv", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const Outcome version = run({DODUV_BINARY, "--version"});
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(version.out, "VX Configuration Program v1.05\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, BadArgumentsGiveUsageOnStandardErrorAndExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"-x"}, {"--helpx"}, {"--HELP"}, {"-h"}, {"VX.CFG"}, {""}, {"--help", "extra"}, {"--version", "--help"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {DODUV_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const Outcome r = run(argv);
        EXPECT_EQ(r.exitCode(), 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err.find("Usage: doduv"), std::string::npos) << args[0] << ": " << r.err;
    }
}

TEST(CommandLine, WithoutATerminalSaysSoAndWritesNothing) {
    test::TempDir dir;
    const Outcome r = run({DODUV_BINARY}, true);
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(r.exitCode(), 1) << "the code for no usable terminal";
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no screen output may leak to standard output";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no VX.CFG may be created";
}

TEST(ManPage, RendersWithoutWarnings) {
    if (system("command -v man >/dev/null 2>&1") != 0) DODUV_SKIP("man is not installed");
    const std::string page = std::string(DODUV_SOURCE_DIR) + "/doduv.1";
    setenv("MANWIDTH", "80", 1);
    const Outcome r = run({"man", "--warnings", "-l", page});
    unsetenv("MANWIDTH");
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "FILES", "KEYS", "EXIT STATUS", "ENVIRONMENT"})
        EXPECT_NE(r.out.find(section), std::string::npos) << section;
    for (const char* word : {"VX.CFG", "PATH", "ESCDELAY", "TERM", "Save Changes?", "Select Color", "Main menu"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(Install, PutsBinaryAndManPageInPlace) {
    const std::string cmake = run({"sh", "-c", "command -v cmake"}).out;
    if (cmake.empty()) DODUV_SKIP("cmake is not on PATH");
    test::TempDir prefix;  // empties PATH, hence the full name above
    const std::string buildDir = std::filesystem::path(DODUV_BINARY).parent_path();
    const Outcome r = run({cmake.substr(0, cmake.size() - 1), "--install", buildDir, "--prefix", prefix.path()});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
    const auto bin = std::filesystem::path(prefix.path()) / "bin/doduv";
    EXPECT_TRUE(std::filesystem::is_regular_file(bin));
    EXPECT_NE(std::filesystem::status(bin).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    EXPECT_EQ(test::TempDir::read(prefix.path() + "/share/man/man1/doduv.1"),
              test::TempDir::read(std::string(DODUV_SOURCE_DIR) + "/doduv.1"));
}

}  // namespace
}  // namespace doduv
