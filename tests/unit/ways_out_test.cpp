// The ways out of a run other than the quit prompt: what they keep of changes not saved
// (the record as it stood at the last key read, held while it differs from what was
// loaded and dropped once "Save Changes?" is answered) and how their reports name the copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "ending/ending_signals.h"
#include "ending/out_of_memory.h"
#include "ending/program_exit.h"
#include "settings/config_writer.h"
#include "shell/startup.h"
#include "storage/rescue_copy.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

using namespace key;

// What the process writes to standard error while f runs.
template <typename F>
std::string standardErrorOf(F&& f) {
    const std::string path = temporaryFile("doduv-stderr-");
    const int saved = dup(STDERR_FILENO), to = open(path.c_str(), O_WRONLY | O_TRUNC);
    dup2(to, STDERR_FILENO);
    f();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(to);
    const std::string text = TempDir::read(path);
    unlink(path.c_str());
    return text;
}

TEST(WaysOut, TheClauseGoesBeforeTheErrorCode) {
    const struct {
        std::string report;
        int code;
        std::string with;
    } cases[] = {
        {"doduv: the terminal closed; nothing was saved (error 5)", 5,
         "doduv: the terminal closed; nothing was saved; C (error 5)"},
        {"doduv: left a 60x20 terminal, too small for the screen; nothing was saved", 1,
         "doduv: left a 60x20 terminal, too small for the screen; nothing was saved; C"},
        {"doduv: internal error: what (error 5)", 70, "doduv: internal error: what (error 5); C"},
        {"", 70, "; C"},
    };
    for (const auto& c : cases) EXPECT_EQ(reportWithClause(c.report, c.code, "; C"), c.with) << c.report;
}

TEST(WaysOut, OneLineNamesTheSignalAndTheCopy) {
    const struct {
        int sig;
        std::string name;
    } cases[] = {
        {SIGTERM, "SIGTERM"},
        {SIGHUP, "SIGHUP"},
        {SIGINT, "SIGINT"},
        {SIGQUIT, "SIGQUIT"},
        {SIGSEGV, "SIGSEGV"},
        {SIGRTMIN, "SIGRTMIN"},
        {SIGRTMIN + 3, "SIGRTMIN+3"},
        {SIGRTMAX, "SIGRTMAX"},
        {SIGRTMAX + 100, "signal " + std::to_string(SIGRTMAX + 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standardErrorOf([&] { reportEndingSignal(c.sig, "; your changes are in X"); }),
                  "doduv: ended by " + c.name + "; your changes are in X\n");
    EXPECT_EQ(standardErrorOf([] { reportOutOfMemory("; your changes are in X"); }),
              "doduv: out of memory; your changes are in X (error 12)\n");
    EXPECT_EQ(standardErrorOf([] { reportOutOfMemory(); }), "doduv: out of memory (error 12)\n");
}

// A run in a directory with the default file, the keys given and then a way out: the
// script running out, which throws through runProgram as any failure would. What the
// way out then keeps, and the clause its report gets.
struct KeptCase {
    const char* what;
    std::string keys;
    std::optional<Settings> kept;  // none: nothing unsaved
};

Settings withoutDirectWrites() {
    Settings s;
    s.directWrites = false;
    return s;
}

Settings withSortKeyE() {
    Settings s = withoutDirectWrites();
    s.sortKey = 'E';
    return s;
}

class KeptAtTheWayOut : public StorageScratch {};

TEST_F(KeptAtTheWayOut, TheRecordAsAtTheLastKeyReadWhileItDiffersFromTheFile) {
    const KeptCase cases[] = {
        {"nothing changed", enter + escape, std::nullopt},
        {"a change, back at the menu", enter + right + escape, withoutDirectWrites()},
        {"a change, still in the editor", enter + right, withoutDirectWrites()},
        {"two changes", enter + right + down + down + down + down + right, withSortKeyE()},
        {"a change undone", enter + right + left + escape, std::nullopt},
        {"at the quit prompt, not yet answered", enter + right + escape + escape + escape + enter,
         withoutDirectWrites()},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), newFileConfig());
        TestProgram t(c.keys);
        const char* clause = "";
        {
            const UnsavedCopyAtEnd rescue(clause);
            std::string message;
            EXPECT_THROW(runProgram(t.program, t.file, message), KeysExhausted);
        }
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
        Names names = nameSet(dir.path());
        names.erase("VX.CFG");
        if (!c.kept) {
            EXPECT_STREQ(clause, "");
            EXPECT_EQ(names, Names({}));
            continue;
        }
        ASSERT_EQ(names.size(), 1u);
        const std::string copy = *names.begin();
        EXPECT_EQ(std::string(clause), "; your changes are in " + copy);
        EXPECT_EQ(TempDir::read(dir.file(copy)), formatConfig(*c.kept));
    }
}

// Answered, the run ends as the user chose: saved by Y, left by N; nothing is kept aside.
TEST_F(KeptAtTheWayOut, NothingOnceSaveChangesIsAnswered) {
    for (const char answer : {'y', 'n'}) {
        SCOPED_TRACE(answer);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), newFileConfig());
        TestProgram t(enter + right + escape + escape + std::string(1, answer));
        const char* clause = "";
        {
            const UnsavedCopyAtEnd rescue(clause);
            std::string message;
            EXPECT_EQ(runProgram(t.program, t.file, message), 0) << message;
        }
        EXPECT_STREQ(clause, "");
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")),
                  answer == 'y' ? formatConfig(withoutDirectWrites()) : newFileConfig());
    }
}

}  // namespace
}  // namespace doduv::test
