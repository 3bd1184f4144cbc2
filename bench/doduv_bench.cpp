// In-process costs, without a terminal: painting the title screen, one pass of each
// editor's key loop, a help window, saveScreen/restoreScreen, and the screen writer's diff
// of one key, of a window opening and of a first frame.
// Run: build/bench/doduv_bench. The pty figures come from bench/measure_pty.py.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "base/pc_keys.h"
#include "editors/color_editor.h"
#include "editors/color_picker.h"
#include "editors/default_settings_editor.h"
#include "editors/filename_colors_editor.h"
#include "editors/program.h"
#include "editors/sample_screen.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "support/scripted_terminal.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_entry.h"

namespace doduv {
namespace {

constexpr int passes = 200;  // keys per editor visit, so opening and closing weigh little

// Hands out a script of key bytes over and over; shows nothing.
struct LoopKeys : test::ScriptedTerminal {
    LoopKeys() : ScriptedTerminal("\x1b") { repeat(true); }
    void script(std::string_view keys) {
        clear();
        type(keys);
    }
};

std::string repeated(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}
const std::string right = extendedKey(scan::right), down = extendedKey(scan::down), help = extendedKey(scan::f1);

struct Bench {
    LoopKeys keys;
    Program p{keys};
    Bench() {
        p.console.fixRandomSeed(1);
        drawTitleScreen(p);
        sampleSizes(p);
    }
};

void paintTitleScreen(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.p.restoreScreen(b.p.backgroundSave, true);
        drawTitleScreen(b.p);
        benchmark::DoNotOptimize(b.p.console.screenCells);
    }
}
BENCHMARK(paintTitleScreen);

void saveAndRestoreScreen(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.p.saveScreen(b.p.menuSave);
        b.p.restoreScreen(b.p.menuSave, true);
    }
}
BENCHMARK(saveAndRestoreScreen);

// One visit of `passes` keys, then Escape; the rate is loop passes per second. Followed: with
// the record followed for the way out before every key read, as a run has it.
template <typename Visit>
void editorPasses(benchmark::State& state, const std::string& key, const std::string& before, Visit visit,
                  bool followed = false) {
    Bench b;
    std::optional<UnsavedVersion> version;
    if (followed) version.emplace(b.p, "");
    for (auto _ : state) {
        b.keys.script(before + repeated(key, passes) + "\x1b");
        visit(b.p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * passes);
}
void defaultsRight(benchmark::State& s) { editorPasses(s, right, repeated(down, 4), editDefaults); }
// Every key changes the record, which is then formatted and held: the most a key pays for it.
void defaultsRightFollowed(benchmark::State& s) { editorPasses(s, right, repeated(down, 4), editDefaults, true); }
// No key changes it: the comparison alone.
void defaultsDown(benchmark::State& s) { editorPasses(s, down, "", editDefaults); }
void defaultsDownFollowed(benchmark::State& s) { editorPasses(s, down, "", editDefaults, true); }
void colorsRight(benchmark::State& s) { editorPasses(s, right, "", editColors); }
void filenameColorsRight(benchmark::State& s) { editorPasses(s, right, "", editFilenameColors); }
void pickerRight(benchmark::State& s) {
    editorPasses(s, right, "", [](Program& p) { pickColor(p, 2, "EXE"); });
}
// Opening the colour editor's help window and closing it with a key.
void colorsHelp(benchmark::State& s) { editorPasses(s, help + " ", "", editColors); }
BENCHMARK(defaultsRight);
BENCHMARK(defaultsRightFollowed);
BENCHMARK(defaultsDown);
BENCHMARK(defaultsDownFollowed);
BENCHMARK(colorsRight);
BENCHMARK(colorsHelp);
BENCHMARK(filenameColorsRight);
BENCHMARK(pickerRight);

// The main menu (first read), after Down (third read, the Escape that opens the quit prompt)
// and the quit prompt (fourth read, its N).
const std::array<CellBuffer, 3>& menuFrames() {
    static const std::array<CellBuffer, 3> frames = [] {
        std::array<CellBuffer, 3> f{};
        test::ScriptedTerminal capture(std::string{'\0', 'P', '\x1b', 'N'});
        capture.beforeKey = [&](const Console& con) {
            if (capture.reads != 1) f[size_t(capture.reads == 0 ? 0 : capture.reads - 1)] = con.screenCells;
        };
        Program menu(capture);
        EditedFile file;
        drawTitleScreen(menu);
        runMainMenu(menu, file);
        return f;
    }();
    return frames;
}

// The writer's diff from frame `from` to frame `to` and back, with xterm-256color's own strings.
void writerDiff(benchmark::State& state, size_t from, size_t to) {
    const std::optional<TerminalEntry> entry = terminalEntryFor("xterm-256color");
    if (!entry) {
        state.SkipWithError("no terminfo entry for xterm-256color");
        return;
    }
    const std::array<CellBuffer, 3>& frames = menuFrames();
    ScreenWriter w(entry->writer, true, entry->session.colors);
    w.place(0, 0, 80, 25);
    std::string out;
    w.frame(frames[from], false, 1, 1, out);
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        out.clear();
        w.frame(frames[++n % 2 ? to : from], false, 1, 1, out);
        bytes += out.size();
    }
    state.SetBytesProcessed(int64_t(bytes));
}
// One key: the main menu's bar moving from row 10 to row 12 and back.
void writerBarMove(benchmark::State& state) { writerDiff(state, 0, 1); }
BENCHMARK(writerBarMove);
// A window opening and closing: the quit prompt over the main menu.
void writerQuitPrompt(benchmark::State& state) { writerDiff(state, 1, 2); }
BENCHMARK(writerQuitPrompt);

// The first frame of a run: the whole screen on a terminal whose contents are unknown.
void writerFirstFrame(benchmark::State& state) {
    const std::optional<TerminalEntry> entry = terminalEntryFor("xterm-256color");
    if (!entry) {
        state.SkipWithError("no terminfo entry for xterm-256color");
        return;
    }
    ScreenWriter w(entry->writer, true, entry->session.colors);
    w.place(0, 0, 80, 25);
    std::string out;
    for (auto _ : state) {
        out.clear();
        w.forget();
        w.frame(menuFrames()[0], false, 1, 1, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(writerFirstFrame);

}  // namespace
}  // namespace doduv

BENCHMARK_MAIN();
