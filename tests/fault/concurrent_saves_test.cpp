// Writers and readers of one settings file at the same moment: --set runs at once, on the
// copy path and on the in-place path of a hard-linked file, beside --print loops, each
// change landing, every read whole and the file whole after every round; a second writer
// meeting a save held at its rename or its rewrite (strace delays), which waits for the
// lock and then lands, or, for the editor, keeps its changes in a rescue copy; readers,
// --set and the editor's load meeting a rewrite in place held half written by the
// harness's own writer, which wait and then see the whole new file; the editor's wait
// shown on its screen, with the keys typed meanwhile kept from the shell; a lock held for
// longer than writers and readers wait; the flock of a user who may only read the file,
// which holds up no save; and a file system that keeps no locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/held_lock.h"
#include "support/lock_pauses.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

constexpr int changedSinceRead = 41, lockTimedOut = 11;

// The byte writers lock, as the man page gives it for scripts; every byte before it is the
// content, which readers lock shared and a rewrite in place exclusively.
constexpr off_t writersByte = off_t(1) << 62;

bool lockRange(int fd, short type, off_t start, off_t length) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// The harness's own writer, locking as the program does: the writers' byte, then the
// content, both exclusive, until it ends. It may rewrite the file in place in two halves.
class OtherWriter {
   public:
    explicit OtherWriter(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_TRUE(lockRange(fd_, F_WRLCK, writersByte, 1)) << std::strerror(errno);
        EXPECT_TRUE(lockRange(fd_, F_WRLCK, 0, writersByte)) << std::strerror(errno);
    }
    ~OtherWriter() { finish(); }
    // The first half of bytes over the file's own first bytes; the rest of the file is as it was.
    void writeHalf(const std::string& bytes) {
        bytes_ = bytes;
        ASSERT_EQ(pwrite(fd_, bytes_.data(), bytes_.size() / 2, 0), ssize_t(bytes_.size() / 2));
    }
    // The second half, the file cut to length, and both locks let go.
    void finish() {
        if (fd_ < 0) return;
        if (!bytes_.empty()) {
            const size_t half = bytes_.size() / 2;
            EXPECT_EQ(pwrite(fd_, bytes_.data() + half, bytes_.size() - half, off_t(half)),
                      ssize_t(bytes_.size() - half));
            EXPECT_EQ(ftruncate(fd_, off_t(bytes_.size())), 0);
        }
        close(std::exchange(fd_, -1));
    }

   private:
    int fd_;
    std::string bytes_;
};

// Entry i's text in run i: three characters, as the edit field takes them.
std::string entryText(int i) { return "E" + std::to_string(100 + i).substr(1); }

// The pairs run i gives: a text and a colour for entry i of its own.
std::vector<std::string> entryPairs(int i) {
    return {"extColors." + std::to_string(i) + ".ext=" + entryText(i),
            "extColors." + std::to_string(i) + ".color=" + std::to_string(i % 15 + 1)};
}

// The saved file with entries first..last as entryPairs sets them, and sortKey E if asked.
std::string withEntries(int first, int last, bool sortKeyE = false) {
    std::string s = sortKeyE ? savedWith(10, "E") : savedConfig();
    for (int i = first; i <= last; ++i) {
        size_t start = 0;
        for (int line = 1; line < 27 + 2 * (i - 1); ++line) start = s.find("\r\n", start) + 2;
        const size_t end = s.find("\r\n", s.find("\r\n", start) + 2);
        // Held as the field stores it: made up with blanks to five characters.
        s.replace(start, end - start, entryText(i) + "  \r\n" + std::to_string(i % 15 + 1));
    }
    return s;
}

// 86 lines, each ending in CR LF, and nothing else: no NUL, no bare CR or LF, nothing after.
void expectWhole(const std::string& bytes) {
    size_t lines = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_NE(bytes[i], '\0') << "a NUL at byte " << i;
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare LF at byte " << i;
            ++lines;
        }
    }
    EXPECT_EQ(lines, 86u);
    EXPECT_TRUE(bytes.ends_with("\r\n"));
}

class ConcurrentSaves : public StraceRun {
   protected:
    // strace's arguments for a run whose first call of the kind is held for three seconds.
    static std::string delaying(const std::string& call) {
        return "-o /dev/null -e trace=" + call + " -e inject=" + call + ":delay_enter=3000000:when=1";
    }
    std::string delayed(const std::string& call) const { return strace_ + " -f " + delaying(call); }
    // strace's words recording a run's locking into the case's file name.
    std::string locksTracedTo(const std::string& name) const {
        return strace_ + " -f -o " + caseFile(name) + " -e trace=fcntl";
    }
    // The trace shows a try for a lock refused while another held it.
    bool waited(const std::string& name) const {
        return slurp(caseFile(name)).find("= -1 EAGAIN") != std::string::npos;
    }
    // Until the run has met the lock and waits for it.
    bool waiting(const std::string& name) const {
        return waitUntil([&] { return waited(name); }, 10000ms);
    }
    // strace's words that answer every pause at once, so that a wait for a lock takes no
    // time, recording the pauses into the case's file name; more: calls to trace too (any
    // call injected must be traced).
    std::string pausesSkipped(const std::string& name, const std::string& more = "") const {
        return "-o " + caseFile(name) + " -e trace=clock_nanosleep" + more + " -e inject=clock_nanosleep:retval=0";
    }
    std::string pausesTracedTo(const std::string& name, const std::string& more = "") const {
        return strace_ + " -f " + pausesSkipped(name, more);
    }
    DoduvPane::Options pane(const std::string& straceArguments) const {
        return DoduvPane::underStrace(strace_, straceArguments);
    }
    // Until the file's first bytes are these: an in-place rewrite written, not yet cut to length.
    bool rewritten(const std::string& bytes) const {
        return waitUntil([&] { return slurp(config()).rfind(bytes, 0) == 0; }, 5000ms);
    }
    // Until a save of the whole file, by a copy or in place, is held at its delayed call.
    bool heldAtItsCommit(bool inPlace, const std::string& bytes) const {
        return inPlace ? rewritten(bytes) : copyWritten(bytes.size());
    }
};

// What --print gives for the file holding these bytes, run on a copy of its own.
std::vector<std::string> printedLines(const std::string& dir, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    TempDir::write(dir + "/VX.CFG", bytes);
    const ProcessResult r = runProcess({DODUV_BINARY, "--print", "VX.CFG"}, {.dir = dir, .env = {}});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    return linesOf(r.out);
}

// A --print of the file while runs 2 to 21 set their entries: every line as the file before
// them prints it or as the file after them all does, and each entry's text and colour from
// the same one. A read that met a rewrite half done mixes two files and fails that (or
// cannot read the file at all).
void expectWholeRead(const ProcessResult& read, const std::vector<std::string>& before,
                     const std::vector<std::string>& after) {
    ASSERT_EQ(read.exitCode(), 0) << read.err;
    EXPECT_EQ(read.err, "");
    const std::vector<std::string> lines = linesOf(read.out);
    ASSERT_EQ(lines.size(), before.size()) << read.out;
    std::set<int> landed, notYet;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (before[i] == after[i]) {
            EXPECT_EQ(line, before[i]);
            continue;
        }
        ASSERT_TRUE(line == before[i] || line == after[i]) << "a line of neither file: " << line;
        const int entry = std::atoi(line.substr(std::strlen("extColors.")).c_str());
        (line == after[i] ? landed : notYet).insert(entry);
    }
    for (const int entry : landed) EXPECT_EQ(notYet.count(entry), 0u) << "entry " << entry << " half set";
}

// Twenty writers at once, with four --print runs at a time beside them for as long as they
// run, three rounds on each path.
TEST_F(ConcurrentSaves, TwentySetRunsAtOnceAllLandOnTheCopyAndTheInPlacePath) {
    const std::vector<std::string> before = printedLines(dir_.string() + "/before", oldConfig()),
                                   after = printedLines(dir_.string() + "/after", withEntries(2, 21));
    for (const bool inPlace : {false, true}) {
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::string(inPlace ? "in place" : "by copy") + ", round " + std::to_string(round));
            newCase();
            const std::string other = runDir() + "/other";
            if (inPlace) {
                ASSERT_EQ(link(config().c_str(), other.c_str()), 0);
            }
            const ino_t inode = inodeOf(config());
            std::vector<std::unique_ptr<StartedProcess>> runs;
            for (int i = 2; i <= 21; ++i) runs.push_back(startSet(entryPairs(i)));
            const auto running = [&] {
                for (const auto& run : runs)
                    if (!processEnded(run->pid())) return true;
                return false;
            };
            int reads = 0;
            while (running()) {
                std::vector<std::unique_ptr<StartedProcess>> readers;
                for (int r = 0; r < 4; ++r) readers.push_back(startDoduv({"--print", "VX.CFG"}));
                for (auto& reader : readers) expectWholeRead(reader->finish(), before, after);
                reads += 4;
            }
            for (auto& run : runs) {
                const RunEnd end = ended(*run);
                EXPECT_EQ(end.status, 0) << end.err;
            }
            EXPECT_GT(reads, 0);
            const std::string bytes = slurp(config());
            expectWhole(bytes);
            EXPECT_EQ(bytes, withEntries(2, 21));
            // (A copy may be given a number the file it replaced has freed.)
            if (inPlace) {
                EXPECT_EQ(inodeOf(config()), inode);
            }
            const std::vector<std::string> names =
                inPlace ? std::vector<std::string>{"VX.CFG", "other"} : std::vector<std::string>{"VX.CFG"};
            EXPECT_EQ(namesIn(runDir()), names);
            if (inPlace) {
                EXPECT_EQ(slurp(other), bytes);
            }
        }
    }
}

// The harness's writer holds a rewrite in place half written; --print, --get and --check
// started meanwhile each meet its lock and wait, then see the whole new file: each gives
// what it gives on that file alone. So does a --set, whose change then lands on it (alone,
// so that no reader can find its save instead).
TEST_F(ConcurrentSaves, ReadersAndSetMeetingAHalfWrittenRewriteWaitAndSeeTheWholeNewFile) {
    const std::string theirs = withEntries(2, 21);
    const std::vector<std::vector<std::string>> readers = {
        {"--print", "VX.CFG"}, {"--get", "extColors.21.ext", "VX.CFG"}, {"--check", "VX.CFG"}};
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "--set" : "readers");
        newCase();
        ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
        const std::string alone = caseFile("alone");
        std::filesystem::create_directory(alone);
        TempDir::write(alone + "/VX.CFG", theirs);
        OtherWriter writer(config());
        writer.writeHalf(theirs);
        if (set) {
            auto run = startSet({"sortKey=E"}, locksTracedTo("set.trace"));
            ASSERT_TRUE(waiting("set.trace")) << "--set never met the lock";
            writer.finish();
            const RunEnd end = ended(*run);
            EXPECT_EQ(end.status, 0) << end.err;
            EXPECT_EQ(slurp(config()), withEntries(2, 21, true));
            continue;
        }
        std::vector<std::unique_ptr<StartedProcess>> runs;
        for (size_t i = 0; i < readers.size(); ++i)
            runs.push_back(startDoduv(readers[i], locksTracedTo("reader" + std::to_string(i) + ".trace")));
        for (size_t i = 0; i < readers.size(); ++i)
            ASSERT_TRUE(waiting("reader" + std::to_string(i) + ".trace")) << readers[i][0] << " never met the lock";
        writer.finish();
        for (size_t i = 0; i < readers.size(); ++i) {
            SCOPED_TRACE(readers[i][0]);
            const ProcessResult got = runs[i]->finish();
            std::vector<std::string> argv = {DODUV_BINARY};
            argv.insert(argv.end(), readers[i].begin(), readers[i].end());
            const ProcessResult want = runProcess(argv, {.dir = alone, .env = {}});
            EXPECT_EQ(got.exitCode(), want.exitCode()) << got.err;
            EXPECT_EQ(got.out, want.out);
            EXPECT_EQ(got.err, want.err);
            EXPECT_NE(got.out + got.err, "");
        }
    }
}

// The editor started while the harness's writer holds its rewrite half written: the load
// waits for it and reads the new file, which the editor's save then finds as it read it.
TEST_F(ConcurrentSaves, EditorsLoadMeetingAHalfWrittenRewriteWaitsAndEditsTheNewFile) {
    newCase();
    ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
    const std::string theirs = withEntries(2, 21);
    OtherWriter writer(config());
    writer.writeHalf(theirs);
    const auto editor =
        start(runDir(), DoduvPane::underStrace(strace_, "-o " + caseFile("editor.trace") + " -e trace=fcntl"));
    ASSERT_TRUE(waiting("editor.trace")) << "the editor's load never met the lock";
    writer.finish();
    ASSERT_TRUE(editor->quitAnswering('y')) << editor->screen().raw;
    ASSERT_TRUE(editor->waitForEnd());
    expectRun(*editor, {0, {Content::other}, "", "", {"other"}});
    EXPECT_EQ(slurp(config()), theirs);
}

// The first --set is held for three seconds at its rename (or, on the in-place path, at
// the ftruncate that ends its rewrite); the second, started meanwhile, waits for the
// lock, then reads the first one's file and adds its own change.
TEST_F(ConcurrentSaves, SetMeetingASetHeldAtItsCommitWaitsAndBothLand) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by copy");
        newCase();
        if (inPlace) {
            ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
        }
        auto first = startSet(entryPairs(2), delayed(inPlace ? "ftruncate" : "rename"));
        ASSERT_TRUE(heldAtItsCommit(inPlace, withEntries(2, 2)));
        const RunEnd second = runSet(entryPairs(3), locksTracedTo("second.trace"));
        const RunEnd firstEnd = ended(*first);
        EXPECT_EQ(firstEnd.status, 0) << firstEnd.err;
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_TRUE(waited("second.trace")) << "the second run never met the first one's lock";
        EXPECT_EQ(slurp(config()), withEntries(2, 3));
    }
}

// The editor's Y held at its rename, --set meanwhile: both land. --set held at its
// rename, the editor's Y meanwhile: the editor finds the file replaced once it has the
// lock, and its version goes to a rescue copy (41).
TEST_F(ConcurrentSaves, EditorsSaveAndSetAtOnce) {
    newCase();
    {
        const auto editor = start(runDir(), DoduvPane::underStrace(strace_, delaying("rename")));
        ASSERT_TRUE(editor->quitAnswering('y')) << editor->screen().raw;
        ASSERT_TRUE(copyWritten(savedConfig().size()));
        const RunEnd set = runSet({"sortKey=E"}, locksTracedTo("set.trace"));
        ASSERT_TRUE(editor->waitForEnd());
        expectRun(*editor, {0, {Content::other}});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_TRUE(waited("set.trace")) << "--set never met the editor's lock";
        EXPECT_EQ(slurp(config()), savedWith(10, "E"));
    }

    newCase();
    const auto editor =
        start(runDir(), DoduvPane::underStrace(strace_, "-o " + caseFile("editor.trace") + " -e trace=fcntl"));
    ASSERT_TRUE(editor->waitForMenu()) << editor->screen().raw;
    editor->send("q");
    ASSERT_TRUE(editor->waitForPrompt());
    auto set = startSet({"sortKey=E"}, delayed("rename"));
    ASSERT_TRUE(copyWritten(savedWith(10, "E").size()));
    editor->send("y");
    ASSERT_TRUE(editor->waitForEnd());
    const RunEnd setEnd = ended(*set);
    EXPECT_EQ(setEnd.status, 0) << setEnd.err;
    expectRun(*editor, Expected{changedSinceRead, {Content::other}}.rescuedIn(Rescue::beside));
    EXPECT_NE(editor->err().find("changed since it was read (replaced by another file)"), std::string::npos)
        << editor->err();
    EXPECT_TRUE(waited("editor.trace")) << "the editor never met --set's lock";
    EXPECT_EQ(slurp(config()), savedWith(10, "E"));
}

// While the editor's save waits for another writer's lock, row 25 says so at once, white
// on blue where the title screen's hint stands, over the quit prompt; the keys typed then
// are in the terminal's input when the lock is let go, and once the program has ended the
// shell finds none of them.
TEST_F(ConcurrentSaves, EditorsSaveWaitingForALockSaysSoAndTheKeysTypedMeanwhileDoNotReachTheShell) {
    HeldLock holder(file("VX.CFG"), {writersByte, 1});
    ASSERT_TRUE(holder.held());
    // After the program, whatever input the terminal still holds goes to typed.txt.
    tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "2> stderr.txt",
                            "stty -g > stty.after; stty -icanon min 0 time 10; cat > typed.part; "
                            "mv typed.part typed.txt; exec sleep 60"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("q");
    waitForText(34, 13, "Save Changes?");
    tmux_->send("y");
    const std::string line = "Waiting Up To 10 Seconds For Another Program's Lock";
    const Capture waitingScreen = waitForText(15, 25, line);
    const Legend bottom = {{'w', uint8_t(white | blue << 4)}, {'g', uint8_t(lightGrey | blue << 4)}};
    expectFrame(waitingScreen, 1, 25, {std::string(14, ' ') + line + std::string(15, ' ')},
                {std::string(14, 'g') + std::string(51, 'w') + std::string(15, 'g')}, Palette::colors16, bottom);
    EXPECT_TRUE(waitingScreen.shows(34, 13, "Save Changes?"));
    const std::string typed = "echo typed-ahead\r";
    tmux_->send(typed);
    // Delivered: the bytes wait in the terminal's input queue, which nothing reads meanwhile.
    const int tty = open(tmux_->display("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(tty, 0) << std::strerror(errno);
    int queued = 0;
    EXPECT_TRUE(waitUntil([&] { return ioctl(tty, FIONREAD, &queued) == 0 && queued == int(typed.size()); }))
        << queued << " bytes queued";
    close(tty);
    holder.release();
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfigWith({{27, "<DIR>"}}));
    ASSERT_TRUE(waitUntil([&] { return exists("typed.txt"); }));
    EXPECT_EQ(slurp(file("typed.txt")), "");
}

// Another program holds a file's writers' byte, and another file's content too, for longer
// than writers and readers wait. On the first, --set gives up with the file as it was and
// the editor's save with its version in a rescue copy; on the second, --print and the
// editor's load of it give up with nothing printed: each with one line, after a whole
// wait's pauses, none of them zero, which strace answers at once so the wait takes none.
TEST_F(ConcurrentSaves, LockHeldLongerThanWritersAndReadersWait) {
    newCase();
    HeldLock holder(config(), {writersByte, 1});
    ASSERT_TRUE(holder.held());
    const std::string readDir = caseFile("read"), read = readDir + "/VX.CFG";
    std::filesystem::create_directory(readDir);
    TempDir::write(read, oldConfig());
    OtherWriter rewriter(read);
    const std::string readerGivesUp =
        "doduv: " + read + ": cannot lock it for reading: still locked by a writer after 10 seconds (error 11)\n";

    auto set = startSet({"sortKey=E"}, pausesTracedTo("set.trace"));
    auto print = startDoduv({"--print", read}, pausesTracedTo("print.trace"));
    const auto loader =
        start(runDir(), pane(pausesSkipped("loader.trace")).withArguments(shellQuoted(read)), caseFile("loader"));
    const auto editor = start(runDir(), pane(pausesSkipped("editor.trace")), caseFile("editor"));
    ASSERT_TRUE(editor->quitAnswering('y')) << editor->screen().raw;
    const RunEnd setEnd = ended(*set);
    const ProcessResult printEnd = print->finish();
    ASSERT_TRUE(editor->waitForEnd());
    ASSERT_TRUE(loader->waitForEnd());
    holder.release();
    rewriter.finish();

    EXPECT_EQ(setEnd.status, lockTimedOut);
    EXPECT_EQ(setEnd.err,
              "doduv: VX.CFG: cannot lock it: still locked by another writer after 10 seconds; it is unchanged "
              "(error 11)\n");
    EXPECT_EQ(namesIn(setTemporaryDir()), std::vector<std::string>{}) << "--set made a rescue copy";
    expectRun(*editor, Expected{lockTimedOut, {Content::old}}.rescuedIn(Rescue::beside));
    EXPECT_EQ(editor->err().rfind("doduv: VX.CFG: cannot lock it: still locked by another writer after 10 "
                                  "seconds; it is unchanged; your changes are in VX.CFG.unsaved-",
                                  0),
              0u)
        << editor->err();

    EXPECT_EQ(printEnd.exitCode(), lockTimedOut);
    EXPECT_EQ(printEnd.out, "");
    EXPECT_EQ(printEnd.err, readerGivesUp);
    EXPECT_EQ(loader->status(), lockTimedOut);
    EXPECT_EQ(loader->err(), readerGivesUp);
    EXPECT_EQ(contentOf(read), Content::old);
    for (const char* run : {"set", "print", "loader", "editor"}) {
        SCOPED_TRACE(run);
        expectWholeLockWait(pausesTraced(slurp(caseFile(run + std::string(".trace")))));
    }
}

// Another run holds the directory's lock for longer than the wait, with the empty stand-in
// of the default file it is putting in place: --print, --set and the editor's load stop with
// 11 and one line, and read nothing; with no file there, --set and the editor, making one
// where there are neither links nor a rename that refuses to replace, stop the same way and
// make none. Each after a whole wait's pauses.
TEST_F(ConcurrentSaves, DirectoryLockedLongerThanReadersAndCreatorsWait) {
    const std::string neither = ",link,renameat2 -e inject=link:error=EPERM -e inject=renameat2:error=EINVAL";
    for (const bool standIn : {true, false}) {
        SCOPED_TRACE(standIn ? "the stand-in there" : "no file there");
        newCase(false);
        if (standIn) TempDir::write(config(), "");
        HeldLock holder(runDir());
        ASSERT_TRUE(holder.held());
        const std::string report =
            std::string("doduv: VX.CFG: ") + (standIn ? "cannot read it" : "cannot create it") +
            ": its directory is still locked by another run creating the file after 10 seconds (error 11)\n";
        const std::string creating = standIn ? "" : neither;
        const auto editor = start(runDir(), pane(pausesSkipped("editor.trace", creating)), caseFile("editor"));
        // No FILE named: the one the search finds, or the default file made.
        const ProcessResult setEnd =
            startDoduv({"--set", "sortKey=E"}, pausesTracedTo("set.trace", creating))->finish();
        ASSERT_TRUE(editor->waitForEnd());
        std::vector<std::string> traced = {"editor", "set"};
        if (standIn) {
            const ProcessResult printEnd = startDoduv({"--print"}, pausesTracedTo("print.trace"))->finish();
            EXPECT_EQ(printEnd.exitCode(), lockTimedOut);
            EXPECT_EQ(printEnd.out, "");
            EXPECT_EQ(printEnd.err, report);
            traced.push_back("print");
        }
        holder.release();
        EXPECT_EQ(setEnd.exitCode(), lockTimedOut);
        EXPECT_EQ(editor->status(), lockTimedOut);
        EXPECT_EQ(editor->err(), report);
        if (standIn) {
            EXPECT_EQ(setEnd.err, report);
            EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
            EXPECT_EQ(slurp(config()), "");
        } else {
            // --set's version, the default file with its value, is kept where it would have gone.
            const std::vector<std::string> names = namesIn(runDir());
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("VX.CFG.unsaved-", 0), 0u) << names[0];
            EXPECT_EQ(setEnd.err, report.substr(0, report.size() - std::string(" (error 11)\n").size()) +
                                      "; your changes are in " + names[0] + " (error 11)\n");
            EXPECT_EQ(slurp(runDir() + "/" + names[0]), defaultConfigWith({{10, "E"}, {27, "<DIR>"}}));
        }
        for (const std::string& run : traced) {
            SCOPED_TRACE(run);
            expectWholeLockWait(pausesTraced(slurp(caseFile(run + ".trace"))));
        }
    }
}

// A file system that refuses locks (ENOLCK on a network mount without its lock service):
// readers and writers go on without one, as before there were locks.
TEST_F(ConcurrentSaves, FileSystemWithoutLocks) {
    const std::string refused = "-o /dev/null -e trace=fcntl -e inject=fcntl:error=ENOLCK";
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by copy");
        newCase();
        if (inPlace) {
            ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
        }
        expectEnd(runSet({"sortKey=E"}, strace_ + " -f " + refused), {0, {Content::other}, "", "", {"other"}});
        EXPECT_EQ(slurp(config()), savedWith(10, "E"));
        newCase();
        if (inPlace) {
            ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
        }
        expectRun(*runSave(runDir(), DoduvPane::underStrace(strace_, refused)),
                  {0, {Content::saved}, "", "", {"other"}});
    }
}

// A user who may only read the file holds a flock(2) lock on it, shared or exclusive (as
// "flock VX.CFG sleep 15" would): neither root's save nor its owner's waits for it, on the
// copy path or in place.
class ReadOnlyUsersAsRoot : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("other users through setpriv need root");
        if (asNobody().empty()) DODUV_SKIP("setpriv cannot change users here");
        if (toolPath("flock").empty()) DODUV_SKIP("flock is not installed");
    }
    // The owner, daemon (uid 1), through setpriv.
    std::string asOwner() const { return toolPath("setpriv") + " --reuid=1 --regid=1 --clear-groups"; }
    // The kernel lists a flock on the file.
    static bool flockListed(ino_t inode) {
        std::istringstream locks(slurp("/proc/locks"));
        for (std::string line; std::getline(locks, line);)
            if (line.find("FLOCK") != std::string::npos &&
                line.find(":" + std::to_string(inode) + " ") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ReadOnlyUsersAsRoot, AReadersFlockHoldsUpNoSave) {
    for (const bool inPlace : {false, true}) {
        for (const bool byOwner : {false, true}) {
            for (const char* kind : {"--shared", "--exclusive"}) {
                SCOPED_TRACE(std::string(inPlace ? "in place" : "by copy") + (byOwner ? ", the owner's" : ", root's") +
                             " save, " + kind);
                newCase();
                ASSERT_EQ(chown(runDir().c_str(), 1, 1), 0);
                ASSERT_EQ(chown(config().c_str(), 1, 1), 0);
                if (inPlace) {
                    ASSERT_EQ(link(config().c_str(), (runDir() + "/other").c_str()), 0);
                }
                std::vector<std::string> argv = wordsOf(asNobody());
                // The lock stays with the descriptor sleep inherits: one process to end.
                argv.insert(argv.end(),
                            {"/bin/sh", "-c", std::string("exec 3< VX.CFG && flock ") + kind + " 3 && exec sleep 60"});
                StartedProcess reader(argv, {.dir = runDir(), .env = {}});
                ASSERT_TRUE(waitUntil([&] { return flockListed(inodeOf(config())); })) << "the reader took no lock";
                // Held up, it would give up after 10 seconds with 11.
                const RunEnd end = runSet({"sortKey=E"}, byOwner ? asOwner() : "");
                EXPECT_EQ(end.status, 0) << end.err;
                EXPECT_EQ(slurp(config()), savedWith(10, "E"));
                EXPECT_EQ(ownerOf(config()), "1:1");
                EXPECT_EQ(processState(reader.pid()) != 0 && processState(reader.pid()) != 'Z', true)
                    << "the reader let go before the save ended";
            }
        }
    }
}

}  // namespace
}  // namespace doduv::test
