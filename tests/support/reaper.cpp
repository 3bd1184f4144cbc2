// The reaper is forked while the test binary starts, before any thread runs, from the
// one object below. It reads registrations ("+KIND WHAT" and "-KIND WHAT", a line each)
// from a socket whose other end only the test process holds (close-on-exec, so no child
// keeps it open), and at its end of file ends what is still registered, then every
// process with the mark.
#include "support/reaper.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace doduv::test {

namespace {

const char* const markName = "DODUV_TEST_OWNER";

void sleepFor(int ms) {
    const timespec t{0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

// Whether done holds within ms milliseconds, looking every 10.
bool within(int ms, const std::function<bool()>& done) {
    for (int waited = 0;; waited += 10) {
        if (done()) return true;
        if (waited >= ms) return false;
        sleepFor(10);
    }
}

// A small file of /proc, whole; plain system calls, as the reaper reads these too.
std::string procFile(pid_t pid, const char* name) {
    std::string s;
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    close(fd);
    return s;
}

struct Process {
    pid_t pid = 0, parent = 0, session = 0;
    char state = 0;
    unsigned long long started = 0;
};

// Fields 3 to 22 of /proc/PID/stat, after the command's name in parentheses.
bool readProcess(pid_t pid, Process& p) {
    const std::string stat = procFile(pid, "stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size()) return false;
    p.pid = pid;
    return std::sscanf(stat.c_str() + name + 2,
                       "%c %d %*d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &p.state,
                       &p.parent, &p.session, &p.started) == 4;
}

bool isEnded(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

std::vector<Process> processes() {
    std::vector<Process> all;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return all;
    while (const dirent* e = readdir(proc)) {
        Process p;
        const pid_t pid = std::atoi(e->d_name);
        if (pid > 0 && readProcess(pid, p)) all.push_back(p);
    }
    closedir(proc);
    return all;
}

// The running processes among all that are roots, or descend from one, or belong to a
// session one of those leads (through ended ones too). A root counts while it is there,
// a zombie included (its pid cannot be given to another process until it is reaped), and
// started when it was seen: a pid another process has now is not it.
std::vector<pid_t> treesOf(const std::vector<ProcessId>& roots, const std::vector<Process>& all) {
    std::set<pid_t> in;
    for (const ProcessId& root : roots)
        if (std::any_of(all.begin(), all.end(),
                        [&](const Process& p) { return p.pid == root.pid && p.started == root.started; }))
            in.insert(root.pid);
    for (bool grew = true; grew;) {
        grew = false;
        for (const Process& p : all)
            if (in.count(p.pid) == 0 && (in.count(p.parent) != 0 || in.count(p.session) != 0))
                grew = in.insert(p.pid).second;
    }
    std::vector<pid_t> out;
    for (const Process& p : all)
        if (in.count(p.pid) != 0 && !isEnded(p.state) && p.pid != getpid()) out.push_back(p.pid);
    return out;
}

// Whether the mark is among those of the process's environment: a test binary run by a
// test adds its own mark to the one it inherited, so its children carry both.
bool carries(pid_t pid, const std::string& mark) {
    const std::string env = procFile(pid, "environ"), name = std::string(markName) + "=";
    for (size_t from = 0; from < env.size();) {
        const size_t end = std::min(env.find('\0', from), env.size());
        if (env.compare(from, name.size(), name) == 0) {
            const std::string marks = ":" + env.substr(from + name.size(), end - from - name.size()) + ":";
            if (marks.find(":" + mark + ":") != std::string::npos) return true;
        }
        from = end + 1;
    }
    return false;
}

std::vector<pid_t> marked(const std::string& mark, const std::vector<Process>& all) {
    std::vector<pid_t> out;
    for (const Process& p : all)
        if (!isEnded(p.state) && p.pid != getpid() && carries(p.pid, mark)) out.push_back(p.pid);
    return out;
}

// Stops what find finds until it finds nothing new, so nothing it finds can start a
// process it would not see; then kills them all and waits for them to end.
void endAll(const std::function<std::vector<pid_t>(const std::vector<Process>&)>& find) {
    std::set<pid_t> found;
    for (int round = 0; round < 100; ++round) {
        bool grew = false;
        for (const pid_t p : find(processes()))
            if (found.insert(p).second) {
                kill(p, SIGSTOP);
                grew = true;
            }
        if (!grew) break;
    }
    std::vector<ProcessId> ids;
    for (const pid_t p : found) {
        ids.push_back(processId(p));
        kill(p, SIGKILL);
    }
    within(10000, [&] { return std::none_of(ids.begin(), ids.end(), [](const ProcessId& p) { return running(p); }); });
}

// Runs a program found along PATH and waits for it; false when it could not run or failed.
bool runTool(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where file systems are mounted, from /proc/self/mountinfo (its fifth field, with
// blanks and backslashes written as octal escapes).
std::set<std::string> mountPoints() {
    std::set<std::string> points;
    const std::string info = procFile(getpid(), "mountinfo");
    for (size_t from = 0; from < info.size();) {
        const size_t end = std::min(info.find('\n', from), info.size());
        std::string field;
        int n = 0;
        for (size_t i = from; i <= end && n < 5; ++i) {
            if (i == end || info[i] == ' ') {
                if (++n == 5) break;
                field.clear();
            } else if (info[i] == '\\' && i + 3 < end) {
                field += char(std::stoi(info.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                field += info[i];
            }
        }
        if (n == 5) points.insert(field);
        from = end + 1;
    }
    return points;
}

// Depth first, each directory opened up before it is read; a mount point, or anything on
// another device, is left as it is.
void removeUnder(const std::string& path, dev_t device, const std::set<std::string>& mounts) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != device || mounts.count(path) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        closedir(d);
    }
    for (const std::string& name : names) removeUnder(path + "/" + name, device, mounts);
    rmdir(path.c_str());
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The registrations as the reaper holds them, and what it does at the end.
struct Registrations {
    std::vector<std::pair<char, std::string>> held;

    void apply(const std::string& line) {
        if (line.size() < 3 || line[2] != ' ') return;
        const std::pair<char, std::string> entry{line[1], line.substr(3)};
        if (line[0] == '+') {
            held.push_back(entry);
        } else if (line[0] == '-') {
            const auto it = std::find(held.rbegin(), held.rend(), entry);
            if (it != held.rend()) held.erase(std::next(it).base());
        }
    }

    std::vector<std::string> of(Reaped::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& [k, what] : held)
            if (k == char(kind)) out.push_back(what);
        return out;
    }

    void undo(const std::string& mark) const {
        for (const std::string& socket : of(Reaped::Kind::tmuxServer))
            if (exists(socket)) runTool({"tmux", "-S", socket, "kill-server"});
        std::vector<ProcessId> roots;
        for (const std::string& process : of(Reaped::Kind::processTree)) {
            ProcessId id;
            if (std::sscanf(process.c_str(), "%d %llu", &id.pid, &id.started) == 2) roots.push_back(id);
        }
        endAll([&](const std::vector<Process>& all) {
            // Marked processes with theirs: a child may run with an environment of its own.
            std::vector<ProcessId> from = roots;
            for (const pid_t p : marked(mark, all)) from.push_back(processId(p));
            return treesOf(from, all);
        });
        const std::vector<std::string> mounts = of(Reaped::Kind::mount), paths = of(Reaped::Kind::path);
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) umount2(m->c_str(), MNT_DETACH);
        for (auto p = paths.rbegin(); p != paths.rend(); ++p) removeTree(*p);
    }
};

[[noreturn]] void reap(int fd, const std::string& mark) {
    setsid();  // out of the test's process group, so a signal to it does not end this
    if (chdir("/") != 0) _exit(1);
    const int null = open("/dev/null", O_RDWR);
    // No copy of the test's output pipes: ctest waits for those to close.
    for (int standard = 0; standard < 3; ++standard) dup2(null, standard);
    if (fd != 3) dup2(fd, 3);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    close_range(4, ~0U, 0);
    Registrations registrations;
    std::string pending;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(3, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            registrations.apply(pending.substr(0, end));
    }
    registrations.undo(mark);
    _exit(0);
}

class Reaper {
   public:
    static Reaper& get() {
        static Reaper reaper;
        return reaper;
    }

    void send(const std::string& line) {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (socket_ < 0) return;
        for (size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    const std::string& mark() const { return mark_; }

   private:
    Reaper() {
        unsigned char bytes[8] = {};
        if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            const long seed = long(getpid()) ^ long(time(nullptr));
            std::memcpy(bytes, &seed, sizeof seed);
        }
        char value[2 * sizeof bytes + 1];
        for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(value + 2 * i, 3, "%02x", bytes[i]);
        mark_ = value;
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            reap(ends[1], mark_);
        }
        close(ends[1]);
        if (pid_ < 0) {
            close(ends[0]);
            std::fputs("test harness: no reaper (fork failed): a killed test may leave processes behind\n", stderr);
            return;
        }
        socket_ = ends[0];
        const char* inherited = std::getenv(markName);
        setenv(markName,
               (inherited != nullptr && *inherited != 0 ? inherited + std::string(":") : "").append(value).c_str(), 1);
    }

    // The test process ends normally: the reaper ends what is left and is waited for, so
    // nothing of this run is still there when the next one starts.
    ~Reaper() {
        if (socket_ >= 0) close(socket_);
        if (pid_ > 0) within(20000, [&] { return waitpid(pid_, nullptr, WNOHANG) != 0; });
    }

    std::mutex mutex_;
    int socket_ = -1;
    pid_t pid_ = -1;
    std::string mark_;
};

// After each test, its fixture gone: a process it started that still runs fails it and
// is ended. One on its way out (a shell whose terminal has hung up, a FUSE daemon after
// its unmount) is given a moment first.
class LeftRunning : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::vector<pid_t> left;
        if (within(3000, [&] { return (left = markedProcesses()).empty(); })) return;
        std::string named;
        for (const pid_t p : left) named += "\n  " + std::to_string(p) + ": " + commandLine(p);
        for (const pid_t p : left) endProcessTree(processId(p));
        ADD_FAILURE() << "the test left processes running (now killed):" << named;
    }
};

// Before main, so before any thread: the reaper is forked, and the mark is in the
// environment every child inherits.
[[maybe_unused]] const bool started = [] {
    Reaper::get();
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftRunning);
    return true;
}();

}  // namespace

Reaped::Reaped(Kind kind, std::string what) : message_(std::string(1, char(kind)) + " " + std::move(what) + "\n") {
    Reaper::get().send("+" + message_);
}

Reaped Reaped::tree(const ProcessId& root) {
    return Reaped(Kind::processTree, std::to_string(root.pid) + " " + std::to_string(root.started));
}

Reaped::Reaped(Reaped&& other) noexcept : message_(std::exchange(other.message_, {})) {}

Reaped& Reaped::operator=(Reaped&& other) noexcept {
    if (this != &other) {
        release();
        message_ = std::exchange(other.message_, {});
    }
    return *this;
}

void Reaped::release() {
    if (message_.empty()) return;
    Reaper::get().send("-" + message_);
    message_.clear();
}

std::string temporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
}

ScratchDir::ScratchDir(const std::string& prefix, mode_t mode, const std::string& base) {
    std::string name = base + "/" + prefix + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory from " + name + ": " + std::strerror(errno));
    path_ = name;
    reaped_ = Reaped(Reaped::Kind::path, path_);
    if (mode != 0700) chmod(path_.c_str(), mode);
}

ScratchDir::~ScratchDir() {
    removeTree(path_);
    reaped_.release();
}

void removeTree(const std::string& given) {
    struct stat st {};
    // Its folder's real name, as mountinfo names mount points; itself, even a link, as it is.
    const size_t slash = given.find_last_of('/');
    char* real = slash == std::string::npos ? nullptr : realpath(given.substr(0, slash + 1).c_str(), nullptr);
    const std::string path = real != nullptr ? std::string(real) + given.substr(slash) : given;
    std::free(real);
    if (lstat(path.c_str(), &st) != 0) return;
    const std::set<std::string> mounts = mountPoints();
    removeUnder(path, st.st_dev, mounts);
    // For root, what an immutable or append-only flag kept goes on a second pass.
    if (exists(path) && geteuid() == 0) {
        runTool({"chattr", "-R", "-f", "-i", "-a", path});
        removeUnder(path, st.st_dev, mounts);
    }
}

ProcessId processId(pid_t pid) {
    Process p;
    return {pid, readProcess(pid, p) ? p.started : 0};
}

bool running(const ProcessId& process) {
    Process p;
    return readProcess(process.pid, p) && p.started == process.started && !isEnded(p.state);
}

std::vector<pid_t> processTree(const ProcessId& root) {
    std::vector<pid_t> tree = treesOf({root}, processes());
    std::stable_partition(tree.begin(), tree.end(), [&](pid_t p) { return p == root.pid; });
    return tree;
}

void endProcessTree(const ProcessId& root) {
    endAll([&](const std::vector<Process>& all) { return treesOf({root}, all); });
}

std::string commandLine(pid_t pid) {
    std::string command = procFile(pid, "cmdline");
    if (!command.empty()) command.pop_back();  // the last argument's NUL
    std::replace(command.begin(), command.end(), '\0', ' ');
    return command;
}

std::vector<pid_t> markedProcesses() { return marked(Reaper::get().mark(), processes()); }

}  // namespace doduv::test
