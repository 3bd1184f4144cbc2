// Writers of one settings file at the same moment: --set runs at once, on the copy path
// and on the in-place path of a hard-linked file, each change landing and the file whole
// after every round; a second writer meeting a save held at its rename or its rewrite
// (strace delays), which waits for the lock and then lands, or, for the editor, keeps its
// changes in a rescue copy; a lock held for longer than writers wait; and a file system
// that keeps no locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

constexpr int changedSinceRead = 41, lockTimedOut = 11;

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
        return strace_ + " -f -o " + caseFile(name) + " -e trace=flock";
    }
    // The trace shows a try for the lock refused while another writer held it.
    bool waited(const std::string& name) const {
        return slurp(caseFile(name)).find("= -1 EAGAIN") != std::string::npos;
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

TEST_F(ConcurrentSaves, TwentySetRunsAtOnceAllLandOnTheCopyAndTheInPlacePath) {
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
            for (auto& run : runs) {
                const RunEnd end = ended(*run);
                EXPECT_EQ(end.status, 0) << end.err;
            }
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
        start(runDir(), DoduvPane::underStrace(strace_, "-o " + caseFile("editor.trace") + " -e trace=flock"));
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

// Another program holds the file locked longer than a writer waits: --set gives up with
// the file as it was, the editor with its version in a rescue copy, each after the wait.
TEST_F(ConcurrentSaves, LockHeldLongerThanWritersWait) {
    newCase();
    const int holder = open(config().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const auto began = std::chrono::steady_clock::now();
    auto set = startSet({"sortKey=E"});
    const auto editor = start(runDir(), {}, caseFile("editor"));
    ASSERT_TRUE(editor->quitAnswering('y')) << editor->screen().raw;
    const RunEnd setEnd = ended(*set);
    const auto waitedFor = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(editor->waitForEnd(20000ms));
    close(holder);
    EXPECT_GE(waitedFor, std::chrono::seconds(10));
    EXPECT_EQ(setEnd.status, lockTimedOut);
    EXPECT_EQ(setEnd.err,
              "doduv: VX.CFG: cannot lock it: still locked by another writer after 10 seconds; it is unchanged "
              "(error 11)\n");
    expectRun(*editor, Expected{lockTimedOut, {Content::old}}.rescuedIn(Rescue::beside));
    EXPECT_EQ(namesIn(setTemporaryDir()), std::vector<std::string>{}) << "--set made a rescue copy";
    EXPECT_EQ(editor->err().rfind("doduv: VX.CFG: cannot lock it: still locked by another writer after 10 "
                                  "seconds; it is unchanged; your changes are in VX.CFG.unsaved-",
                                  0),
              0u)
        << editor->err();
}

// A file system that refuses locks (ENOLCK on a network mount without its lock service):
// both writers go on without one, as before there were locks.
TEST_F(ConcurrentSaves, FileSystemWithoutLocks) {
    const std::string refused = "-o /dev/null -e trace=flock -e inject=flock:error=ENOLCK";
    newCase();
    expectEnd(runSet({"sortKey=E"}, strace_ + " -f " + refused), {0, {Content::other}});
    EXPECT_EQ(slurp(config()), savedWith(10, "E"));
    newCase();
    expectRun(*runSave(runDir(), DoduvPane::underStrace(strace_, refused)), {0, {Content::saved}});
}

}  // namespace
}  // namespace doduv::test
