// What the in-process tests of storage/ share: a file layer that fails the nth call of
// one operation with a chosen errno, a fixture whose TMPDIR is a scratch directory of its
// own (so a rescue copy beside the file and one in TMPDIR can be told apart), and the
// old file most cases load, edit and save.
#pragma once

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "support/config_fixture.h"
#include "support/harness.h"

namespace doduv::test {

using Names = std::set<std::string>;

inline Names nameSet(const std::string& dir) {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Makes the nth call of one named operation fail with err; every other call is real.
class FailingFiles : public FileLayer {
   public:
    struct Fault {
        std::string op;
        int err;
        int nth = 1;
    };
    explicit FailingFiles(std::vector<Fault> faults = {}) : faults_(std::move(faults)) {}

    std::vector<std::string> calls;
    std::function<void(const std::string& op)> before;  // runs before each call, real or failed

    // How many calls of op were made so far, and where the first stands (calls.size() if none).
    int count(const std::string& op) const { return int(std::count(calls.begin(), calls.end(), op)); }
    size_t firstCall(const std::string& op) const {
        return size_t(std::find(calls.begin(), calls.end(), op) - calls.begin());
    }

    int open(const char* path, int flags, mode_t mode) override {
        return fails("open") ? -1 : FileLayer::open(path, flags, mode);
    }
    int mkstemp(char* t, mode_t m) override { return fails("mkstemp") ? -1 : FileLayer::mkstemp(t, m); }
    ssize_t read(int fd, void* b, size_t n) override { return fails("read") ? -1 : FileLayer::read(fd, b, n); }
    ssize_t write(int fd, const void* b, size_t n) override { return fails("write") ? -1 : FileLayer::write(fd, b, n); }
    off_t lseek(int fd, off_t o, int w) override { return fails("lseek") ? -1 : FileLayer::lseek(fd, o, w); }
    int ftruncate(int fd, off_t n) override { return fails("ftruncate") ? -1 : FileLayer::ftruncate(fd, n); }
    int fsync(int fd) override { return fails("fsync") ? -1 : FileLayer::fsync(fd); }
    int fchmod(int fd, mode_t m) override { return fails("fchmod") ? -1 : FileLayer::fchmod(fd, m); }
    int fchown(int fd, uid_t u, gid_t g) override { return fails("fchown") ? -1 : FileLayer::fchown(fd, u, g); }
    int close(int fd) override {
        // A failed close still closes, as on Linux.
        if (fails("close")) {
            FileLayer::close(fd);
            errno = faultErr_;
            return -1;
        }
        return FileLayer::close(fd);
    }
    int rename(const char* a, const char* b) override { return fails("rename") ? -1 : FileLayer::rename(a, b); }
    int renameNoReplace(const char* a, const char* b) override {
        return fails("renameNoReplace") ? -1 : FileLayer::renameNoReplace(a, b);
    }
    int link(const char* a, const char* b) override { return fails("link") ? -1 : FileLayer::link(a, b); }
    int flock(int fd, int op) override { return fails("flock") ? -1 : FileLayer::flock(fd, op); }
    int fcntlLock(int fd, int cmd, struct flock* l) override {
        return fails("fcntlLock") ? -1 : FileLayer::fcntlLock(fd, cmd, l);
    }
    int statx(int d, const char* p, int f, unsigned int m, struct statx* out) override {
        return fails("statx") ? -1 : FileLayer::statx(d, p, f, m, out);
    }
    ssize_t flistxattr(int fd, char* l, size_t n) override {
        return fails("flistxattr") ? -1 : FileLayer::flistxattr(fd, l, n);
    }
    ssize_t fgetxattr(int fd, const char* k, void* v, size_t n) override {
        return fails("fgetxattr") ? -1 : FileLayer::fgetxattr(fd, k, v, n);
    }
    int fsetxattr(int fd, const char* k, const void* v, size_t n) override {
        return fails("fsetxattr") ? -1 : FileLayer::fsetxattr(fd, k, v, n);
    }
    int fremovexattr(int fd, const char* k) override {
        return fails("fremovexattr") ? -1 : FileLayer::fremovexattr(fd, k);
    }

   private:
    bool fails(const std::string& op) {
        calls.push_back(op);
        if (before) before(op);
        const int seen = count(op);
        for (const Fault& f : faults_)
            if (f.op == op && f.nth == seen) {
                errno = faultErr_ = f.err;
                return true;
            }
        return false;
    }
    std::vector<Fault> faults_;
    int faultErr_ = 0;
};

inline std::string errorTail(int err) {
    return std::string(std::strerror(err)) + " (error " + std::to_string(err) + ")";
}

inline struct stat statOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// TMPDIR pointing to a scratch directory of the test's own for as long as it runs.
class StorageScratch : public ::testing::Test {
   protected:
    void SetUp() override {
        scratch_ = std::make_unique<ScratchDir>("doduv-tmpdir");
        tmp_ = scratch_->path();
        if (const char* t = getenv("TMPDIR")) oldTmp_ = t;
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        scratch_.reset();
    }

    // The rescue copy a report names: it must exist and hold exactly the bytes given.
    void expectRescue(const std::string& message, const std::string& where, const std::string& bytes) {
        const std::string named = "; your changes are in ";
        const size_t from = message.find(named), to = message.rfind(" (error ");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << message;
        const std::string copy = message.substr(from + named.size(), to - from - named.size());
        EXPECT_EQ(copy.rfind(where + "VX.CFG.unsaved-", 0), 0u) << copy;
        EXPECT_EQ(copy.size(), where.size() + std::strlen("VX.CFG.unsaved-XXXXXX")) << copy;
        EXPECT_EQ(TempDir::read(copy), bytes);
        EXPECT_EQ(statOf(copy).st_mode & 0777, 0600u);
    }

    std::unique_ptr<ScratchDir> scratch_;
    std::string tmp_;
    std::optional<std::string> oldTmp_;
};

// The old file of most cases, and what saving it with borderColor 1 writes.
inline const std::string oldFile = fileOf(withLine(defaultLines(), 27, "OLD"));
inline const std::string savedFile = fileOf(withLine(withLine(defaultLines(), 4, "1"), 27, "<DIR>"));

inline mode_t currentMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Loaded from the old file (mode 0644), with borderColor changed to 1.
inline void loadOldAndEdit(TestProgram& t) {
    TempDir::write("VX.CFG", oldFile);
    chmod("VX.CFG", 0644);
    load(t);
    t.program.settings.borderColor = 1;
}

}  // namespace doduv::test
