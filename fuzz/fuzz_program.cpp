// Whole-program fuzz target: one in-process run of runProgram per input, its VX.CFG
// and its key bytes both taken from the input, with the screen-save, screen and
// settings invariants checked before every key the program reads.
//
// Input: FILE "#KEYS#" KEYS writes FILE as VX.CFG and types KEYS; without the
// separator there is no file (the default one is made) and all of it is keys. In KEYS,
// byte 255 and three more, B X Y, are a click of button B mod 4 (left, right, wheel up,
// wheel down) on column X mod 80 + 1, row Y mod 25 + 1; 255 255 is the key byte 255.
// The target makes a scratch directory current, so give libFuzzer absolute paths.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/pc_keys.h"
#include "editors/filename_colors_editor.h"
#include "editors/program.h"
#include "ending/exit_codes.h"
#include "fuzz/fuzz_support.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "shell/startup.h"
#include "support/scripted_terminal.h"

namespace doduv::fuzz {
namespace {

constexpr std::string_view keysSeparator = "#KEYS#";
constexpr uint8_t barAttr = uint8_t(black | (lightGrey << 4));
constexpr uint8_t markerLeft = 17, markerRight = 16;  // '◄' and '►' beside the filename grid's cursor
constexpr int pickerTitleRow = 16;

enum class Opened { nothing, defaultsEditor, colorEditor, filenameEditor, quitPrompt, help, entryEdit };

bool inThirty(int16_t c) { return (c >= 1 && c <= 15) || (c >= 17 && c <= 31); }

const Cell& cellOf(const CellBuffer& cells, int x, int y) { return cells[size_t((y - 1) * screenWidth + (x - 1))]; }

bool rowHas(const CellBuffer& cells, int row, std::string_view text) {
    for (int x = 1; x + int(text.size()) - 1 <= screenWidth; ++x) {
        size_t k = 0;
        while (k < text.size() && cellOf(cells, x + int(k), row).ch == uint8_t(text[k])) ++k;
        if (k == text.size()) return true;
    }
    return false;
}

// The main menu row under the bar, or 0 when none is highlighted.
int barRow(const CellBuffer& cells) {
    for (int row : {10, 12, 14, 16})
        if (cellOf(cells, 27, row).attr == barAttr && cellOf(cells, 53, row).attr == barAttr) return row;
    return 0;
}

// The filename colours editor's entry under the cursor markers (1-30), or 0 when
// no single pair of markers is found: an extension holding a control byte such as
// 10 moves the cursor when drawn and can leave stray marker glyphs about.
int entryUnderCursor(const CellBuffer& cells) {
    int found = 0, pairs = 0;
    for (int n = 1; n <= extColorCount; ++n) {
        const GridCell at = extensionCell(n);
        const Cell& left = cellOf(cells, at.column - 1, at.row);
        const Cell& right = cellOf(cells, at.column + 5, at.row);
        if (left.ch == markerLeft && left.attr == uint8_t(white) && right.ch == markerRight &&
            right.attr == uint8_t(white)) {
            found = n;
            ++pairs;
        }
    }
    return pairs == 1 ? found : 0;
}

constexpr uint8_t clickLead = 255;

// The input's keys and clicks as the script the terminal plays.
void scriptFrom(std::string_view keys, test::ScriptedTerminal& terminal) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (uint8_t(keys[i]) != clickLead) {
            terminal.type(keys.substr(i, 1));
        } else if (i + 1 < keys.size() && uint8_t(keys[i + 1]) == clickLead) {
            terminal.type(keys.substr(++i, 1));
        } else if (i + 3 < keys.size()) {
            terminal.click({MouseClick::Button(uint8_t(keys[i + 1]) % 4), int16_t(uint8_t(keys[i + 2]) % 80 + 1),
                            int16_t(uint8_t(keys[i + 3]) % 25 + 1)});
            i += 3;
        } else {
            break;  // a click cut short by the end of the input
        }
    }
}

// Plays the input's script and, before handing out each key byte, checks what the
// program has done with the previous one; checks too what each click stands for.
class CheckingTerminal : public test::ScriptedTerminal {
   public:
    void watch(Program& p) { p_ = &p; }

    uint8_t readKeyByte(const Console& con) override {
        const int depth = int(p_->saves.held());
        require(depth <= 3, "more than three screen copies held");
        require(p_->settings.entry(1).ext == dirEntryText, "entry 1's text is not <DIR>");
        if (reads_ > 0) checkStep(con, depth);
        if (depth == 3 && opened_[3] == Opened::entryEdit && rowHas(con.screenCells, pickerTitleRow, "Select Color"))
            pickerSeen_ = true;
        shot_[size_t(depth)] = con.screenCells;
        settingsAt_[size_t(depth)] = p_->settings;
        depth_ = depth;
        ++reads_;
        return ScriptedTerminal::readKeyByte(con);
    }

   protected:
    // A click stands only for keys the screens already take, and for none where the
    // screen waits for Y or N or for typed characters; a help window takes one Escape.
    void clickComesUp(const Console& con, const MouseClick& click) override {
        const std::string keys = con.keysForClick(click);
        for (const char c : keys)
            require(std::string_view("\0HPKM;\r\x1b", 8).find(c) != std::string_view::npos,
                    "a click stood for a key no screen takes from it");
        const Opened open = opened_[size_t(depth_)];
        if (depth_ == 2 && open == Opened::quitPrompt)
            require(keys.empty(), "a click stood for keys at \"Save Changes?\"");
        if (depth_ == 3 && open == Opened::entryEdit && rowHas(con.screenCells, 14, "Enter New Extension: "))
            require(keys.empty(), "a click stood for keys in the edit field");
        if (depth_ == 3 && open == Opened::help)
            require(keys.empty() || keys == "\x1b", "a click on a help window stood for more than one Escape");
    }

   private:
    void checkStep(const Console& con, int depth) {
        const uint8_t key = upperCase(lastByte());
        if (depth > depth_) {
            require(depth == depth_ + 1, "one key opened more than one window");
            opened_[size_t(depth)] = opening(key, depth);
            pickerSeen_ = false;
        } else if (depth < depth_) {
            require(depth == depth_ - 1, "one key closed more than one window");
            closing(con, depth);
        } else if (depth == 2 && opened_[2] == Opened::colorEditor && key == 'R') {
            const Settings& s = p_->settings;
            for (int16_t c :
                 {s.borderColor, s.sizeColor, s.normalColor, s.highlightColor, s.pauseColor, s.timeColor, s.dateColor})
                require(c >= 1 && c <= 15, "a colour outside 1-15 after R in the colour editor");
        }
    }

    Opened opening(uint8_t key, int depth) const {
        if (depth == 2) {
            if (key != keyEnter) return Opened::quitPrompt;
            switch (barRow(shot_[1])) {
                case 10: return Opened::defaultsEditor;
                case 12: return Opened::colorEditor;
                case 14: return Opened::filenameEditor;
                default: return Opened::quitPrompt;
            }
        }
        if (depth == 3) return keyHelp(key) ? Opened::help : Opened::entryEdit;
        return Opened::nothing;
    }

    void closing(const Console& con, int depth) {
        const Opened what = opened_[size_t(depth + 1)];
        const bool editor =
            what == Opened::defaultsEditor || what == Opened::colorEditor || what == Opened::filenameEditor;
        if (editor || what == Opened::help)
            require(con.screenCells == shot_[size_t(depth)],
                    "the screen differs from the one before the window opened");
        if (what == Opened::help)
            require(p_->settings == settingsAt_[size_t(depth)], "a help window changed a setting");
        if (what != Opened::entryEdit) return;
        const Settings& before = settingsAt_[size_t(depth)];
        if (pickerSeen_ && lastByte() == keyEnter) {
            int changed = 0;
            for (int n = 1; n <= extColorCount; ++n)
                if (p_->settings.entry(n) != before.entry(n)) {
                    ++changed;
                    require(inThirty(p_->settings.entry(n).color),
                            "the picker's Enter stored a colour outside its thirty");
                }
            require(changed <= 1, "the picker's Enter changed more than one entry");
            if (const int n = entryUnderCursor(shot_[size_t(depth)]))
                require(inThirty(p_->settings.entry(n).color),
                        "the entry under the cursor holds a colour outside the thirty after the picker's Enter");
        } else {
            require(p_->settings == settingsAt_[size_t(depth)],
                    "an edit left without the picker's Enter changed a setting");
        }
    }

    Program* p_ = nullptr;
    int reads_ = 0, depth_ = 0;
    bool pickerSeen_ = false;
    std::array<Opened, 4> opened_{};
    std::array<CellBuffer, 4> shot_{};  // the screen at the last key read at each depth
    std::array<Settings, 4> settingsAt_{};
};

// original: the VX.CFG the run started with, or the default file it made.
void checkEnd(const Program& p, int code, uint8_t answer, const std::string& original) {
    require(code == 0 || code == malformedNumber, "the run ended with an unexpected code");
    if (code != 0) return;
    const std::string now = readFile(configName);
    if (upperCase(answer) == 'Y')
        require(now == formatConfig(p.settings), "Y did not write the record as it stands");
    else
        require(now == original, "N changed the file");
    for (const Cell& c : p.console.screenCells)
        require(c == Cell{' ', startColors}, "the screen is not cleared in the start-up colours at the end");
    require(p.console.cursorVisible(), "the cursor is hidden at the end");
}

}  // namespace
}  // namespace doduv::fuzz

using namespace doduv;
using namespace doduv::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchDirectory("doduv-fuzz-program");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find(keysSeparator);
    std::string_view keys = input;
    std::string original = newFileConfig();
    clearScratchDirectory();
    if (cut != std::string_view::npos) {
        original = input.substr(0, cut);
        writeFile(configName, original);
        keys = input.substr(cut + keysSeparator.size());
    }

    CheckingTerminal terminal;
    scriptFrom(keys, terminal);
    Program p(terminal);
    EditedFile file;
    terminal.watch(p);
    p.console.fixRandomSeed(uint32_t(size));
    std::string message;
    try {
        const int code = runProgram(p, file, message);
        checkEnd(p, code, terminal.lastByte(), original);
    } catch (const test::ScriptExhausted&) {
        // The input ran out: the run ends here, like a user who stops typing.
    }
    requireOnlyConfigLeft();
    return 0;
}
