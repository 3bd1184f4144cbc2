// The completion scripts from where cmake --install puts them, run by each shell: bash's
// completion function under bash-completion's _init_completion, with COMP_WORDS and
// COMP_CWORD as readline sets them, and in a real bash that loads it on demand from the
// install; zsh's in an interactive zsh on a pseudo-terminal (zsh/zpty), every match its
// completion adds recorded; fish's by complete -C. Each script is what --completion
// prints, and each install directory is one its shell's own package searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process_run.h"
#include "support/reaper.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

// Runs what each line holds as a command line, readline's words made as bash makes them
// (split at blanks, '=' a word of its own: "a=b" is a, =, b, and "a=" ends on the =), then
// prints "@@ LINE" and COMPREPLY one per line. With "with", bash-completion is loaded first.
const char* const bashDriver = R"(script=$1 lines=$2
[[ $3 == with ]] && source /usr/share/bash-completion/bash_completion
source "$script"
while IFS= read -r line; do
    COMP_WORDS=() word=
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == ' ' || $c == = ]]; then
            [[ $word ]] && COMP_WORDS+=("$word")
            word=
            [[ $c == = ]] && COMP_WORDS+=(=)
        else
            word+=$c
        fi
    done
    [[ $word || $line == *' ' ]] && COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
    _doduv doduv "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '@@ %s\n' "$line"
    if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}"; fi
done <"$lines"
)";

// zsh -f: each line typed at an interactive zsh with FPATH_DIR on its fpath, then Tab; a
// compadd around the builtin writes "@@ LINE" and then every match a completion adds to
// OUT (those a caller only asks about, -O, -A and -D, pass untouched). A line is typed once
// the one before it is done, so that no key meets a completion still running.
const char* const zshDriver = R"(zmodload zsh/zpty || exit 3
dir=$1 out=$2
shift 2
: >$out
zpty shell zsh -f -i
drain() { local junk; while zpty -rt shell junk 2>/dev/null; do :; done }
sync() {
    zpty -w shell "print -r -- @@$1 >> ${(q)out}"
    for i in {1..500}; do
        drain
        [[ $(<$out) == *"@@$1"* ]] && return 0
        sleep 0.02
    done
    return 1
}
zpty -w shell "PS1='> '; unsetopt auto_list auto_menu beep list_beep; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "compadd() { if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi; local -a found; builtin compadd -A found \"\$@\"; (( \$#found )) && print -rl -- \$found >> ${(q)out}; builtin compadd \"\$@\"; }"
sync ready || exit 4
n=0
for line; do
    (( n++ ))
    print -r -- "@@ $line" >> $out
    zpty -w -n shell "$line"$'\t'
    zpty -w -n shell $'\C-u'
    sync "end $n" || exit 5
done
zpty -d shell
)";

// What a driver printed: each "@@ LINE" and the words after it, sorted; the "@@" lines
// of the zsh driver's own that are not a case are left out.
std::map<std::string, std::vector<std::string>> offeredByLine(const std::string& out) {
    std::map<std::string, std::vector<std::string>> offered;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : linesOf(out)) {
        if (line.rfind("@@ ", 0) == 0)
            current = &offered[line.substr(3)];
        else if (line.rfind("@@", 0) == 0)
            current = nullptr;
        else if (current && std::find(current->begin(), current->end(), line) == current->end())
            current->push_back(line);
    }
    for (auto& [line, words] : offered) std::sort(words.begin(), words.end());
    return offered;
}

struct CompletionCase {
    std::string line;  // the command line, the cursor at its end
    // What each shell offers, sorted: bash's COMPREPLY (after "NAME=" only the value, as
    // readline replaces only what follows a '='), zsh's matches (the '=' after a name is
    // its suffix), fish's candidates (whole words).
    std::vector<std::string> bash, zsh, fish;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

std::vector<std::string> each(const std::string& before, std::vector<std::string> words,
                              const std::string& after = "") {
    for (std::string& w : words) w = before + w + after;
    std::sort(words.begin(), words.end());
    return words;
}

const std::vector<std::string> lightColors = {"lightblue", "lightcyan",    "lightgreen",
                                              "lightgrey", "lightmagenta", "lightred"};
const std::vector<std::string> files = {"VX.CFG", "notes.txt", "sub"};

// The case's three columns alike but for a prefix fish shows and the others do not.
CompletionCase alike(const std::string& line, const std::vector<std::string>& words,
                     const std::string& fishPrefix = "") {
    return {line, each("", words), each("", words), each(fishPrefix, words)};
}

const std::vector<CompletionCase> cases = {
    alike("doduv --get bord", {"borderColor"}),
    alike("doduv --get BORD", {"borderColor"}),
    alike("doduv --get extColors.3",
          {"extColors.3.ext", "extColors.3.color", "extColors.30.ext", "extColors.30.color"}),
    {"doduv --set bord", {"borderColor="}, {"borderColor"}, {"borderColor="}},
    {"doduv --set no", {"normalColor=", "notes.txt"}, {"normalColor", "notes.txt"}, {"normalColor=", "notes.txt"}},
    alike("doduv --set sortKey=", {"N", "E", "S", "D", "O"}, "sortKey="),
    alike("doduv --set SortKey=e", {"E"}, "SortKey="),
    alike("doduv --set dirFormat=", {"1", "2", "3", "6"}, "dirFormat="),
    alike("doduv --set showHidden=", {"yes", "no"}, "showHidden="),
    alike("doduv --set borderColor=light", lightColors, "borderColor="),
    alike("doduv --set extColors.12.color=blink-lightr", {"blink-lightred"}, "extColors.12.color="),
    alike("doduv --set reservedColor=", {}),
    alike("doduv --set extColors.2.ext=", {}),
    alike("doduv --set --d", {"--diff", "--dry-run"}),
    {"doduv --print --", {"--", "--json"}, {"--", "--json"}, {"--json"}},
    alike("doduv --c", {"--check", "--completion"}),
    alike("doduv --completion ", {"bash", "zsh", "fish"}),
    alike("doduv --which ", {}),
    alike("doduv --version ", {}),
    alike("doduv VX", {"VX.CFG"}),
    {"doduv --get sortKey ", files, files, {"VX.CFG", "notes.txt", "sub/"}},
    alike("doduv --set sortKey=E VX", {"VX.CFG"}),
    // After "--" only a FILE goes.
    alike("doduv --set -- sortK", {}),
};

// Where cmake --install puts each script under the prefix, as each shell's package names it.
const std::string bashScript = DODUV_INSTALL_DATADIR "/bash-completion/completions/doduv",
                  zshScript = DODUV_INSTALL_DATADIR "/zsh/vendor-completions/_doduv",
                  fishScript = DODUV_INSTALL_DATADIR "/fish/vendor_completions.d/doduv.fish";

class Completion : public ::testing::Test {
   protected:
    // One install for the suite: the tests only read it.
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<ScratchDir>("doduv-completion", 0755);
        const ProcessResult r =
            runProcess({"/bin/sh", "-c", "exec cmake --install \"$0\" --prefix \"$1\"",
                        std::filesystem::path(DODUV_BINARY).parent_path().string(), prefix_->path()},
                       {.dir = "", .env = {"PATH=/usr/local/bin:/usr/bin:/bin"}});
        installed_ = r.exitCode() == 0;
        installReport_ = r.out + r.err;
    }
    static void TearDownTestSuite() { prefix_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(installed_) << installReport_;
        std::filesystem::create_directory(dir_.path() + "/sub");
        TempDir::write(dir_.path() + "/VX.CFG", defaultConfig());
        TempDir::write(dir_.path() + "/notes.txt", "notes");
    }

    static std::string installed(const std::string& path) { return prefix_->path() + "/" + path; }

    // The shell in the cases' directory, with a home of its own and the install's bin first.
    ProcessResult inShell(const std::vector<std::string>& argv) const {
        return runProcess(argv, {.dir = dir_.path(),
                                 .env = {"HOME=" + home_.path(), "XDG_DATA_DIRS=" + installed(DODUV_INSTALL_DATADIR),
                                         "XDG_CONFIG_HOME=" + home_.path() + "/config",
                                         "PATH=" + installed("bin") + ":/usr/bin:/bin", "TERM=xterm"}});
    }

    // The program's path, or empty where it is not installed (the tests run with PATH empty).
    static std::string located(const std::string& program) {
        const ProcessResult r =
            runProcess({"/bin/sh", "-c", "command -v \"$0\"", program}, {.dir = "", .env = {"PATH=/usr/bin:/bin"}});
        return r.exitCode() == 0 ? r.out.substr(0, r.out.find('\n')) : "";
    }

    void expectOffered(const std::map<std::string, std::vector<std::string>>& offered,
                       std::vector<std::string> CompletionCase::*column) const {
        for (const CompletionCase& c : cases) {
            const auto it = offered.find(c.line);
            ASSERT_NE(it, offered.end()) << "no answer for " << ::testing::PrintToString(c);
            EXPECT_EQ(it->second, c.*column) << ::testing::PrintToString(c);
        }
    }

    static std::unique_ptr<ScratchDir> prefix_;
    static bool installed_;
    static std::string installReport_;
    ScratchDir dir_{"doduv-cases", 0755}, home_{"doduv-home"};
};

std::unique_ptr<ScratchDir> Completion::prefix_;
bool Completion::installed_ = false;
std::string Completion::installReport_;

TEST_F(Completion, InstalledScriptsAreWhatTheProgramPrints) {
    for (const auto& [shell, path] : {std::pair{"bash", bashScript}, {"zsh", zshScript}, {"fish", fishScript}}) {
        const ProcessResult printed = runProcess({DODUV_BINARY, "--completion", shell});
        EXPECT_EQ(printed.exitCode(), 0) << printed.err;
        EXPECT_EQ(printed.err, "");
        EXPECT_EQ(TempDir::read(installed(path)), printed.out) << path;
    }
}

// The directories zsh and fish search, from their own words: /usr/share/... is where the
// Debian package's files go. (Where bash-completion loads from, a real bash shows below.)
TEST_F(Completion, InstallDirectoriesAreWhereEachShellLooks) {
    const std::string zsh = located("zsh"), fish = located("fish");
    if (zsh.empty()) DODUV_SKIP("zsh is not installed");
    if (fish.empty()) DODUV_SKIP("fish is not installed");
    const auto dirOf = [](const std::string& path) { return "/usr/" + path.substr(0, path.rfind('/')); };
    const std::vector<std::string> fpath = linesOf(inShell({zsh, "-f", "-c", "print -l $fpath"}).out);
    EXPECT_NE(std::find(fpath.begin(), fpath.end(), dirOf(zshScript)), fpath.end()) << "not on zsh's fpath";
    const ProcessResult dirs =
        runProcess({fish, "-c", "string join \\n $__fish_vendor_completionsdirs"},
                   {.dir = "",
                    .env = {"HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path() + "/config",
                            "XDG_DATA_DIRS=/usr/local/share:/usr/share", "PATH=/usr/bin:/bin"}});
    const std::vector<std::string> fishDirs = linesOf(dirs.out);
    EXPECT_NE(std::find(fishDirs.begin(), fishDirs.end(), dirOf(fishScript)), fishDirs.end()) << dirs.out << dirs.err;
}

TEST_F(Completion, BashUnderBashCompletion) {
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion"))
        DODUV_SKIP("bash-completion is not installed");
    TempDir::write(home_.path() + "/driver.sh", bashDriver);
    std::string lines;
    for (const CompletionCase& c : cases) lines += c.line + "\n";
    TempDir::write(home_.path() + "/lines", lines);
    const ProcessResult r = inShell(
        {"/bin/bash", "--norc", home_.path() + "/driver.sh", installed(bashScript), home_.path() + "/lines", "with"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectOffered(offeredByLine(r.out), &CompletionCase::bash);
}

// Sourced by hand where bash-completion is not installed: the words split at blanks alone,
// and the same answers.
TEST_F(Completion, BashWithoutBashCompletion) {
    TempDir::write(home_.path() + "/driver.sh", bashDriver);
    std::string lines;
    for (const CompletionCase& c : cases) lines += c.line + "\n";
    TempDir::write(home_.path() + "/lines", lines);
    const ProcessResult r =
        inShell({"/bin/bash", "--norc", home_.path() + "/driver.sh", installed(bashScript), home_.path() + "/lines"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectOffered(offeredByLine(r.out), &CompletionCase::bash);
}

TEST_F(Completion, ZshInAnInteractiveShell) {
    const std::string zsh = located("zsh");
    if (zsh.empty()) DODUV_SKIP("zsh is not installed");
    const std::string driver = home_.path() + "/driver.zsh", out = home_.path() + "/matches";
    TempDir::write(driver, zshDriver);
    std::vector<std::string> argv = {zsh, "-f", driver, installed(zshScript.substr(0, zshScript.rfind('/'))), out};
    for (const CompletionCase& c : cases) argv.push_back(c.line);
    const ProcessResult r = inShell(argv);
    ASSERT_EQ(r.exitCode(), 0) << r.err << TempDir::read(out);
    expectOffered(offeredByLine(TempDir::read(out)), &CompletionCase::zsh);
}

// fish finds the script itself, in the vendor directory of a data directory it searches.
TEST_F(Completion, FishFromItsVendorDirectory) {
    const std::string fish = located("fish");
    if (fish.empty()) DODUV_SKIP("fish is not installed");
    std::string script;
    for (const CompletionCase& c : cases)
        script += "echo @@ " + shellQuoted(c.line) + "; complete -C " + shellQuoted(c.line) + "\n";
    TempDir::write(home_.path() + "/cases.fish", script);
    const ProcessResult r = inShell({fish, home_.path() + "/cases.fish"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string words;  // each candidate without the description after its tab
    for (const std::string& line : linesOf(r.out)) words += line.substr(0, line.find('\t')) + "\n";
    expectOffered(offeredByLine(words), &CompletionCase::fish);
}

// A real bash at a terminal, with bash-completion's loader finding the script in a data
// directory it searches, as /usr/share is for the package and /usr/local/share for an
// install under /usr/local: Tab completes a name with its '=' and no blank after it, then
// a value, with one.
TEST_F(Completion, BashAtATerminalLoadsTheInstalledScript) {
    if (!haveTmux()) DODUV_SKIP("tmux is not installed");
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion"))
        DODUV_SKIP("bash-completion is not installed");
    TempDir::write(home_.path() + "/.bashrc", "PS1='$ '\nsource /usr/share/bash-completion/bash_completion\n");
    Tmux tmux(dir_.path());
    tmux.start("exec env -i HOME=" + shellQuoted(home_.path()) +
                   " TERM=xterm PATH=" + shellQuoted(installed("bin") + ":/usr/bin:/bin") +
                   " XDG_DATA_DIRS=" + shellQuoted(installed(DODUV_INSTALL_DATADIR)) + " bash -i",
               80, 10);
    const auto rowShows = [&](const std::string& text) {
        return waitUntil([&] { return tmux.capture().row(1).rfind(text, 0) == 0; });
    };
    ASSERT_TRUE(rowShows("$ ")) << tmux.capture().raw;
    tmux.send("doduv --set bord\t");
    EXPECT_TRUE(rowShows("$ doduv --set borderColor=")) << tmux.capture().raw;
    tmux.send("lightb\tX");
    EXPECT_TRUE(rowShows("$ doduv --set borderColor=lightblue X")) << tmux.capture().raw;
}

}  // namespace
}  // namespace doduv::test
