// In-process costs, without a terminal: painting the title screen, one pass of each
// editor's key loop, saveScreen/restoreScreen, and the screen writer's diff of one key.
// Run: build/bench/doduv_bench. The pty figures come from bench/measure_pty.py.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "app/program.h"
#include "editors/color_editor.h"
#include "editors/color_picker.h"
#include "editors/default_settings_editor.h"
#include "editors/filename_colors_editor.h"
#include "editors/sample_screen.h"
#include "screen/pc_keys.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"
#include "support/scripted_terminal.h"
#include "terminal/screen_writer.h"
#include "terminal/terminfo_caps.h"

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
const std::string right = extendedKey(scan::right), down = extendedKey(scan::down);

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

// One visit of `passes` keys, then Escape; the rate is loop passes per second.
template <typename Visit>
void editorPasses(benchmark::State& state, const std::string& key, const std::string& before, Visit visit) {
    Bench b;
    for (auto _ : state) {
        b.keys.script(before + repeated(key, passes) + "\x1b");
        visit(b.p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * passes);
}
void defaultsRight(benchmark::State& s) { editorPasses(s, right, repeated(down, 4), editDefaults); }
void colorsRight(benchmark::State& s) { editorPasses(s, right, "", editColors); }
void filenameColorsRight(benchmark::State& s) { editorPasses(s, right, "", editFilenameColors); }
void pickerRight(benchmark::State& s) {
    editorPasses(s, right, "", [](Program& p) { pickColor(p, 2, "EXE"); });
}
BENCHMARK(defaultsRight);
BENCHMARK(colorsRight);
BENCHMARK(filenameColorsRight);
BENCHMARK(pickerRight);

// The writer's diff of one key: the main menu's bar moving from row 10 to row 12 and back,
// with xterm-256color's own strings.
void writerBarMove(benchmark::State& state) {
    const std::optional<TerminalCaps> caps = terminfoCapsFor("xterm-256color", 16);
    if (!caps) {
        state.SkipWithError("no terminfo entry for xterm-256color");
        return;
    }
    // The menu before Down (first read) and after it (third read, the Escape that leaves).
    test::ScriptedTerminal capture(std::string{'\0', 'P', '\x1b', 'N'});
    CellBuffer frames[2];
    capture.beforeKey = [&](const Console& con) {
        if (capture.reads == 0 || capture.reads == 2) frames[capture.reads / 2] = con.screenCells;
    };
    Program menu(capture);
    drawTitleScreen(menu);
    runMainMenu(menu);
    ScreenWriter w(*caps, true, 16);
    w.place(0, 0, 80, 25);
    std::string out;
    w.frame(frames[0], false, 1, 1, out);
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        out.clear();
        w.frame(frames[++n % 2], false, 1, 1, out);
        bytes += out.size();
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(writerBarMove);

}  // namespace
}  // namespace doduv

BENCHMARK_MAIN();
