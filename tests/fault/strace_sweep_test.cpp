// Saves and creations under strace fault injection, one system call at a time: each
// call of the path a clean run takes first fails with an errno, then gets SIGTERM,
// then SIGHUP. The paths: a save by a copy renamed over the file, a save rewriting a
// hard-linked file in place (by root, with file capabilities to put back, and by its
// owner, with a set-user-ID bit to put back), the creation of the default file and its
// first read, and the rescue copy of a save refused because the file was edited meanwhile.
// Each run must end with the file byte for byte one whole version, nothing left
// beside it but the rescue copy the report names, the exit code of the failure, and
// the terminal back as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

const std::string tracedCalls =
    "openat,read,lseek,write,fchmod,fchown,fsync,ftruncate,close,rename,link,renameat2,unlink,statx,flistxattr,"
    "fgetxattr,fsetxattr,fremovexattr";

struct Call {
    std::string name;
    int n;             // as strace's when= counts that call
    std::string line;  // as the clean run's trace shows it
};

std::string callName(const std::string& line) {
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    return call.substr(0, call.find('('));
}

bool isTraced(const std::string& call) { return ("," + tracedCalls + ",").find("," + call + ",") != std::string::npos; }

bool readsTheTerminal(const std::string& line) {
    return callName(line) == "read" &&
           (line.find("</dev/tty") != std::string::npos || line.find("</dev/pts") != std::string::npos);
}

// The traced calls of a trace, each numbered as when= counts it; from and to pick the
// stretch (by line index), onPath the calls of it that belong to the path swept.
std::vector<Call> callsOf(const std::string& trace, const std::function<bool(const std::string&)>& onPath, size_t from,
                          size_t to) {
    std::istringstream in(trace);
    std::map<std::string, int> count;
    std::vector<Call> path;
    size_t i = 0;
    for (std::string line; std::getline(in, line); ++i) {
        const std::string call = callName(line);
        if (!isTraced(call)) continue;
        const int n = ++count[call];
        if (i > from && i < to && onPath(line)) path.push_back({call, n, line});
    }
    return path;
}

size_t lastKeyRead(const std::vector<std::string>& lines) {
    size_t last = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (readsTheTerminal(lines[i])) last = i;
    return last;
}

std::string shown(const std::vector<Call>& path) {
    std::string s;
    for (const Call& c : path) s += c.name + " " + std::to_string(c.n) + ", ";
    return s;
}

// Each marker in text followed by its digits (or the given number of characters), with them replaced.
std::string masked(std::string text, const std::string& marker, size_t count, const std::string& by) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t end = at + marker.size();
        while (count == 0 && end < text.size() && std::isdigit(uint8_t(text[end]))) ++end;
        text.replace(at + marker.size(), count ? std::min(count, text.size() - end) : end - at - marker.size(), by);
    }
    return text;
}

// Where the call's argument n (from 0) ends in text, which starts at its first argument:
// commas inside quotes, braces and brackets do not count.
size_t argumentEnd(const std::string& text, size_t from) {
    int depth = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{' || c == '[' || c == '(') {
            ++depth;
        } else if (c == '}' || c == ']' || (c == ')' && depth > 0)) {
            --depth;
        } else if ((c == ',' || c == ')') && depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The argument each call fills in, which a failed call leaves unfilled.
const std::map<std::string, int> filledArgument = {
    {"read", 1}, {"write", 1}, {"statx", 4}, {"flistxattr", 1}, {"fgetxattr", 2},
};

// Two trace lines of one call: the same text once the pid, the result, the buffer a call
// fills (or a write's), the case directory's number and the random part of names are left out.
bool sameCall(const std::string& a, const std::string& b) {
    const auto call = [](const std::string& line) {
        std::string text = line.substr(line.find_first_not_of("0123456789 "));
        text = text.substr(0, text.find_last_not_of(' ', text.rfind(" = ")) + 1);
        const std::string name = callName("0 " + text);
        if (const auto filled = filledArgument.find(name); filled != filledArgument.end()) {
            size_t from = text.find('(') + 1;
            for (int n = 0; n < filled->second; ++n) from = argumentEnd(text, from) + 2;
            if (from < text.size()) text.replace(from, argumentEnd(text, from) - from, "(buffer)");
        }
        text = masked(text, "case-", 0, "N");
        return masked(masked(text, ".doduv-", 6, "XXXXXX"), "unsaved-", 6, "XXXXXX");
    };
    return call(a) == call(b);
}

// A call on a file of dir, on dir itself, or naming files relative to it (the current directory).
bool touches(const std::string& line, const std::string& dir) {
    if (line.find("<" + dir + "/") != std::string::npos) return true;
    const std::string call = callName(line);
    if (call == "rename" || call == "link" || call == "renameat2") return line.find("(\"/") == std::string::npos;
    return line.find("<" + dir + ">") != std::string::npos && line.find("<" + dir + ">, \"/") == std::string::npos;
}

size_t indexOf(const std::vector<Call>& path, const std::function<bool(const Call&)>& match) {
    for (size_t i = 0; i < path.size(); ++i)
        if (match(path[i])) return i;
    return path.size();
}

// The new name made durable: after the call at, the directory is opened and synced.
void expectDirectorySyncedAfter(const std::vector<Call>& path, size_t at, const std::string& dir) {
    const std::string opened = "O_DIRECTORY) = ", decorated = "<" + dir + ">";
    size_t open = at + 1;
    while (open < path.size() && !(path[open].name == "openat" && path[open].line.find(opened) != std::string::npos &&
                                   path[open].line.find(decorated, path[open].line.find(opened)) != std::string::npos))
        ++open;
    ASSERT_LT(open, path.size()) << "the directory is not opened after " << path[at].line;
    const std::string fd = path[open].line.substr(path[open].line.rfind(" = ") + 3);
    const size_t sync = indexOf(path, [&](const Call& c) {
        return c.name == "fsync" && c.line.find("fsync(" + fd + ")") != std::string::npos;
    });
    EXPECT_LT(sync, path.size()) << "the directory is not synced: " << shown(path);
    EXPECT_GT(sync, open);
}

// The errno each call fails with where the failure is a real one.
const std::map<std::string, std::pair<std::string, int>> errorFor = {
    {"openat", {"EMFILE", 24}}, {"read", {"EIO", 5}},         {"lseek", {"EIO", 5}},      {"write", {"ENOSPC", 28}},
    {"fchmod", {"EIO", 5}},     {"fchown", {"EIO", 5}},       {"fsync", {"EIO", 5}},      {"ftruncate", {"EIO", 5}},
    {"close", {"EIO", 5}},      {"rename", {"EIO", 5}},       {"link", {"EIO", 5}},       {"renameat2", {"EIO", 5}},
    {"unlink", {"EIO", 5}},     {"statx", {"ENOSYS", 38}},    {"flistxattr", {"EIO", 5}}, {"fgetxattr", {"EIO", 5}},
    {"fsetxattr", {"EIO", 5}},  {"fremovexattr", {"EIO", 5}},
};

const std::pair<const char*, int> signals[] = {{"SIGTERM", 143}, {"SIGHUP", 129}};

class StraceSweep : public FaultRun {
   protected:
    // A run in a fresh case, traced with the injections given.
    using Flow = std::function<std::unique_ptr<DoduvPane>(const std::string& injections)>;

    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        strace_ = usableStrace();
        if (strace_.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    }

    DoduvPane::Options traced(const std::string& injections) const {
        return DoduvPane::underStrace(
            strace_, "-y -o " + shellQuoted(caseFile("trace")) + " -e trace=" + tracedCalls + " " + injections);
    }

    std::string trace() const { return slurp(caseFile("trace")); }

    // A run with one more injection, retried when terminal timing moved the counted call:
    // the run's own call of that name and number must be the clean run's.
    std::unique_ptr<DoduvPane> inject(const Flow& flow, const Call& call, const std::string& spec,
                                      const std::string& also = "") {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string when = spec.find("when=") == std::string::npos ? ":when=" + std::to_string(call.n) : "";
            auto run = flow(also + " -e inject=" + call.name + ":" + spec + when);
            if (!run->ended()) return run;
            int seen = 0;
            for (const std::string& line : linesOf(trace()))
                if (callName(line) == call.name && ++seen == call.n) {
                    if (sameCall(line, call.line)) return run;
                    break;
                }
        }
        ADD_FAILURE() << "the injection did not hit " << call.name << " #" << call.n << ": " << call.line;
        return nullptr;
    }

    // Every call of the path fails with its errno, then gets each signal; want says what
    // each run must end with, given the call's place on the path and the signal's code (0: an errno).
    void sweep(const Flow& flow, const std::vector<Call>& path,
               const std::function<Expected(size_t at, int signalCode)>& want, const std::string& also = "") {
        for (size_t i = 0; i < path.size(); ++i) {
            const Call& call = path[i];
            const auto& [errName, errNumber] = errorFor.at(call.name);
            {
                SCOPED_TRACE(call.name + " #" + std::to_string(call.n) + " " + errName + ": " + call.line);
                if (const auto run = inject(flow, call, "error=" + errName, also)) {
                    Expected e = want(i, 0);
                    if (e.status < 0) e.status = errNumber;
                    expectRun(*run, e);
                }
            }
            for (const auto& [sig, code] : signals) {
                SCOPED_TRACE(call.name + " #" + std::to_string(call.n) + " " + sig + ": " + call.line);
                if (const auto run = inject(flow, call, std::string("signal=") + sig, also))
                    expectRun(*run, want(i, code));
            }
        }
    }

    std::string strace_;
};

constexpr int failsWithItsErrno = -1;

// A save by a copy renamed over the file: a failure up to the rename leaves the old file
// and a rescue copy beside it; a failure after it (the directory's sync) changes nothing.
TEST_F(StraceSweep, SaveByCopyAndRename) {
    // With an attribute, so that the calls that give the copy what the file has are on the path.
    const Flow flow = [&](const std::string& injections) {
        newCase();
        EXPECT_EQ(setxattr(config().c_str(), "user.kept", "1", 1, 0), 0) << "the file system takes no user attributes";
        return runSave(runDir(), traced(injections));
    };
    const auto clean = flow("");
    ASSERT_EQ(clean->status(), 0) << clean->err();
    ASSERT_EQ(contentOf(config()), Content::saved);
    char kept[2] = {};
    ASSERT_EQ(getxattr(config().c_str(), "user.kept", kept, sizeof kept), 1);
    const std::vector<std::string> lines = linesOf(trace());
    const std::vector<Call> path = callsOf(
        trace(), [&](const std::string& l) { return touches(l, runDir()); }, lastKeyRead(lines), lines.size());
    const size_t renameAt = indexOf(path, [](const Call& c) { return c.name == "rename"; });
    ASSERT_LT(renameAt, path.size()) << "no rename in the save path: " << shown(path);
    std::cout << "save path: " << shown(path) << "\n";
    expectDirectorySyncedAfter(path, renameAt, runDir());

    // Where a copy cannot stand in for the file, the file itself is rewritten: so too when
    // no descriptor is left for the copy (EMFILE, the errno the sweep gives openat), when
    // the copy finds no room (ENOSPC, the write's), when the file's attributes cannot be
    // listed, read or given, and when statx cannot tell whether a copy could take its place at all.
    const auto onCopy = [&](const Call& c) { return c.line.find(".doduv-") != std::string::npos; };
    const size_t copyCreatedAt = indexOf(path, [&](const Call& c) { return c.name == "openat" && onCopy(c); });
    const size_t copyWrittenAt = indexOf(path, [&](const Call& c) { return c.name == "write" && onCopy(c); });
    const size_t directoryOpenedAt = indexOf(
        path, [&](const Call& c) { return c.name == "openat" && c.line.find("O_DIRECTORY") != std::string::npos; });
    ASSERT_LT(copyWrittenAt, renameAt) << shown(path);
    const auto keeping = [](const Call& c) {
        return c.name == "statx" || c.name == "flistxattr" || c.name == "fgetxattr" || c.name == "fsetxattr";
    };
    for (const char* call : {"statx", "flistxattr", "fgetxattr", "fsetxattr"})
        EXPECT_LT(indexOf(path, [&](const Call& c) { return c.name == call; }), renameAt)
            << call << ": " << shown(path);
    sweep(flow, path, [&](size_t at, int signalCode) {
        if (signalCode) return Expected{signalCode, {Content::old, Content::saved}, "", "644"};
        if (at == copyCreatedAt || at == copyWrittenAt || keeping(path[at]))
            return Expected{0, {Content::saved}, "", "644"};
        if (at <= renameAt) return Expected{failsWithItsErrno, {Content::old}, "", "644"}.rescuedIn(Rescue::beside);
        // The new name not made durable: a failure, though the file holds the new version.
        if (at == directoryOpenedAt || at == directoryOpenedAt + 1)
            return Expected{failsWithItsErrno, {Content::saved}, "", "644"}.rescuedIn(Rescue::beside);
        return Expected{0, {Content::saved}, "", "644"};
    });
    EXPECT_EQ(path[directoryOpenedAt + 1].name, "fsync") << shown(path);

    const Call copyCreated = path[copyCreatedAt];
    const Call modeGiven = path[indexOf(path, [](const Call& c) { return c.name == "fchmod"; })];
    for (const auto& [call, err] : {std::pair{copyCreated, "EACCES"},
                                    {copyCreated, "EDQUOT"},
                                    {path[copyWrittenAt], "EDQUOT"},
                                    {path[renameAt], "EXDEV"},
                                    {path[renameAt], "EBUSY"},
                                    {modeGiven, "EPERM"}}) {
        SCOPED_TRACE(call.name + " " + err + ": in place");
        if (const auto run = inject(flow, call, std::string("error=") + err)) {
            expectRun(*run, {0, {Content::saved}, "", "644"});
            EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
        }
    }
}

// The in-place rewrite of a file with two names: the terminating signals are held
// through it, so a signal during its writes lands once the new bytes are whole. What the
// write clears is put back before the sync: as root, the file capabilities; as the owner,
// the set-user-ID bit. A put-back that fails is said, the save made all the same.
class StraceSweepInPlace : public StraceSweep {
   protected:
    void sweepInPlace(const std::string& asUser, const std::string& mode, bool withCapability) {
        const Flow flow = [&](const std::string& injections) {
            newCase();
            link(config().c_str(), (runDir() + "/other").c_str());
            if (!asUser.empty()) {
                EXPECT_EQ(chown(runDir().c_str(), 65534, 65534), 0);
                EXPECT_EQ(chown(config().c_str(), 65534, 65534), 0);
            }
            EXPECT_EQ(chmod(config().c_str(), mode_t(std::stoi(mode, nullptr, 8))), 0);
            if (withCapability) {
                EXPECT_TRUE(
                    succeeds("setfattr -n security.capability -v " + netBindCapability + " " + shellQuoted(config())));
            }
            DoduvPane::Options options = traced(injections);
            options.prefix += " " + asUser;
            return runSave(runDir(), options);
        };
        const auto clean = flow("");
        ASSERT_EQ(clean->status(), 0) << clean->err();
        ASSERT_EQ(clean->err(), "");
        ASSERT_EQ(contentOf(runDir() + "/other"), Content::saved);
        ASSERT_EQ(modeOf(config()), mode);
        if (withCapability) {
            ASSERT_EQ(capabilityOf(config()), netBindCapability);
        }
        const std::vector<std::string> lines = linesOf(trace());
        const std::vector<Call> path = callsOf(
            trace(), [&](const std::string& l) { return touches(l, runDir()); }, lastKeyRead(lines), lines.size());
        const size_t writeAt = indexOf(path, [](const Call& c) { return c.name == "write"; });
        const size_t committed = indexOf(path, [](const Call& c) { return c.name == "fsync"; });
        const char* putBack = withCapability ? "fsetxattr" : "fchmod";
        const size_t putBackAt = indexOf(path, [&](const Call& c) { return c.name == putBack; });
        ASSERT_LT(committed, path.size()) << "no fsync in the in-place path: " << shown(path);
        ASSERT_LT(indexOf(path, [](const Call& c) { return c.name == "fgetxattr"; }), writeAt) << shown(path);
        ASSERT_LT(writeAt, putBackAt) << shown(path);
        ASSERT_LT(putBackAt, committed) << shown(path);
        EXPECT_EQ(indexOf(path, [](const Call& c) { return c.line.find(".doduv-") != std::string::npos; }), path.size())
            << "a copy was made: " << shown(path);
        std::cout << "in-place path: " << shown(path) << "\n";

        sweep(flow, path, [&](size_t at, int signalCode) {
            Expected e{0, {Content::saved}, "", mode, {"other"}};
            if (signalCode) {
                e.status = signalCode;
                if (at < writeAt) e.content = {Content::old, Content::saved};
            } else if (at == putBackAt) {
                if (!withCapability) e.mode = "2" + mode.substr(1);  // the set-user-ID bit gone
            } else if (at <= committed) {
                e.status = failsWithItsErrno;
                e.content = {Content::old};
                e.rescue = Rescue::beside;
            }
            EXPECT_EQ(slurp(runDir() + "/other"), slurp(config()));
            return e;
        });

        // The put-back refused: one line says what the file lost, the save is made.
        if (const auto run = inject(flow, path[putBackAt], "error=EPERM")) {
            expectRun(*run, {0, {Content::saved}, "", withCapability ? mode : "2" + mode.substr(1), {"other"}});
            EXPECT_EQ(
                run->err(),
                "doduv: VX.CFG: saved in place, but " +
                    std::string(withCapability ? "its file capabilities (security.capability) could not be put "
                                                 "back"
                                               : "its mode is 2" + mode.substr(1) + ", not " + mode + " as before") +
                    " (Operation not permitted)\n");
            if (withCapability) {
                EXPECT_EQ(capabilityOf(config()), "");
            }
        }
    }
};

TEST_F(StraceSweepInPlace, SaveInPlaceAsRoot) {
    if (!isRoot()) DODUV_SKIP("a file capability needs root to be set and put back");
    if (toolPath("setfattr").empty()) DODUV_SKIP("setfattr (Debian: attr) is needed");
    sweepInPlace("", "644", true);
}

TEST_F(StraceSweepInPlace, SaveInPlaceByItsOwnerAsRoot) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    sweepInPlace(nobody, "6664", false);
}

// The default file and its first read: up to the link the file does not appear and no
// temporary file stays; after it the whole default file is there.
TEST_F(StraceSweep, CreationOfTheDefaultFile) {
    const Flow flow = [&](const std::string& injections) {
        newCase(false);
        auto run = start(runDir(), traced(injections));
        if (run->waitForNotice()) {
            run->send("x");
            run->quitAnswering('n');
        }
        run->waitForEnd();
        return run;
    };
    const auto clean = flow("");
    ASSERT_EQ(clean->status(), 0) << clean->err();
    ASSERT_EQ(contentOf(config()), Content::fresh);
    const std::vector<std::string> lines = linesOf(trace());
    size_t firstKey = 0;
    while (firstKey < lines.size() && !readsTheTerminal(lines[firstKey])) ++firstKey;
    // Removing the temporary name after the link is left out: it fails only to leave a second name.
    const std::vector<Call> path = callsOf(
        trace(), [&](const std::string& l) { return touches(l, runDir()) && callName(l) != "unlink"; }, 0, firstKey);
    const size_t linkAt = indexOf(path, [](const Call& c) { return c.name == "link"; });
    const size_t readAt = indexOf(path, [](const Call& c) {
        return c.name == "openat" && c.line.find("VX.CFG\", O_RDONLY") != std::string::npos;
    });
    ASSERT_LT(linkAt, readAt) << shown(path);
    ASSERT_LT(readAt, path.size()) << shown(path);
    expectDirectorySyncedAfter(path, linkAt, runDir());
    std::cout << "creation path: " << shown(path) << "\n";

    sweep(flow, path, [&](size_t at, int signalCode) {
        if (signalCode) return Expected{signalCode, {Content::missing, Content::fresh}};
        if (at <= linkAt) return Expected{failsWithItsErrno, {Content::missing}};
        return Expected{at < readAt ? 0 : failsWithItsErrno, {Content::fresh}};
    });
}

// The rescue copy of a save refused because the file was edited meanwhile: beside the
// file first, in TMPDIR when that fails, and when both fail the report says so.
TEST_F(StraceSweep, RescueCopy) {
    const auto handEdit = [&] {
        std::fstream f(config(), std::ios::in | std::ios::out | std::ios::binary);
        f << editedConfig();
    };
    const Flow flow = [&](const std::string& injections) {
        newCase();
        return runSave(runDir(), traced(injections), handEdit);
    };
    auto clean = flow("");
    ASSERT_EQ(clean->status(), 41) << clean->err();
    std::vector<std::string> lines = linesOf(trace());
    const auto rescueIn = [&](const std::string& dir) {
        return [dir](const std::string& l) { return l.find("<" + dir + "/VX.CFG.unsaved-") != std::string::npos; };
    };
    const std::vector<Call> beside = callsOf(trace(), rescueIn(runDir()), lastKeyRead(lines), lines.size());
    ASSERT_FALSE(beside.empty());
    std::cout << "rescue beside the file: " << shown(beside) << "\n";
    sweep(flow, beside, [&](size_t, int signalCode) {
        if (signalCode) return Expected{signalCode, {Content::edited}};
        return Expected{41, {Content::edited}}.rescuedIn(Rescue::temporary);
    });

    // With the directory refusing the copy, the one in TMPDIR; when both creates are
    // refused (one range of when=, since a second injection of a call replaces the first), none.
    const std::string refused = "-e inject=openat:error=EACCES:when=" + std::to_string(beside[0].n);
    clean = flow(refused);
    ASSERT_EQ(clean->status(), 41) << clean->err();
    lines = linesOf(trace());
    const std::vector<Call> temporary =
        callsOf(trace(), rescueIn(clean->temporaryDir()), lastKeyRead(lines), lines.size());
    ASSERT_GE(temporary.size(), 2u);
    std::cout << "rescue in TMPDIR: " << shown(temporary) << "\n";
    const int step = temporary[0].n - beside[0].n;
    if (const auto run = inject(flow, beside[0],
                                "error=EACCES:when=" + std::to_string(beside[0].n) + ".." +
                                    std::to_string(temporary[0].n) + "+" + std::to_string(step)))
        expectRun(*run, Expected{41, {Content::edited}}.rescuedIn(Rescue::nowhere));
    sweep(
        flow, {temporary.begin() + 1, temporary.end()},
        [&](size_t, int signalCode) {
            if (signalCode) return Expected{signalCode, {Content::edited}};
            return Expected{41, {Content::edited}}.rescuedIn(Rescue::nowhere);
        },
        refused);
}

}  // namespace
}  // namespace doduv::test
