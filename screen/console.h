// The 80x25 PC text adapter as plain data: cells, cursor, colours and the
// write rules of the BIOS teletype. Columns 1-80, rows 1-25, 1-based.
// No terminal here: a Terminal (real or scripted) shows the cells and supplies keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/pc_text.h"
#include "screen/mouse_click.h"

namespace doduv {

struct Cell {
    uint8_t ch;
    uint8_t attr;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
};

constexpr int screenWidth = 80;
constexpr int screenHeight = 25;
using CellBuffer = std::array<Cell, screenWidth * screenHeight>;
static_assert(sizeof(CellBuffer) == 4000, "laid out exactly like the adapter's cell memory");

constexpr uint8_t blinkBit = 0x80;
constexpr uint8_t startColors = 0x07;  // light grey on black: earlier terminal contents cannot be read

class Console;

// Whatever shows the cells and supplies the keys: the terminal session, or a test's script.
class Terminal {
   public:
    virtual ~Terminal() = default;
    // Blocks for the next key byte; extended keys come as 0, then the scan code.
    // The terminal shows the console's cells before it blocks. What it reads goes through
    // an InputQueue (screen/input_queue.h), which turns clicks into keys.
    virtual uint8_t readKeyByte(const Console& screen) = 0;
    virtual void bell(const Console& screen) = 0;
    // Shows the console's cells now, with no key read: a screen that stands while the
    // program waits for something other than the user.
    virtual void show(const Console& screen) { (void)screen; }
    // Keys typed from now on are dropped when the run ends, never left to whatever reads
    // the terminal next: typed while the program could not take them, they were meant for it.
    virtual void dropTypeaheadAtEnd() {}
    // How to tell whether ending now would lose changes the user made: a terminal that can
    // end the run by itself (the way out of one too small for the screen) asks first.
    virtual void watchUnsavedChanges(std::function<bool()> unsaved) { (void)unsaved; }
};

class Console {
   public:
    explicit Console(Terminal& terminal) : terminal_(&terminal) { resetToStart(); }

    CellBuffer screenCells{};

    ConsoleSwitches& switches() { return *switches_; }
    const ConsoleSwitches& switches() const { return *switches_; }
    void useSwitches(ConsoleSwitches& s) { switches_ = &s; }

    // How many cell writes took each path, so tests can see which one was used.
    struct WriteCounts {
        uint64_t direct = 0;
        uint64_t videoService = 0;
        uint64_t retraceWaits = 0;
    } writeCounts;

    void setTextColor(int16_t c);
    void setBackColor(int16_t c);
    uint8_t textAttr() const { return attr_; }
    void setTextAttr(uint8_t a) { attr_ = a; }

    void moveTo(int16_t x, int16_t y);
    int16_t cursorX() const { return x_; }
    int16_t cursorY() const { return y_; }

    // The first cell of the focused item's text, which each screen declares before it reads
    // a key; (0, 0) for none. Screen readers and braille displays follow the terminal's
    // cursor, so the terminal puts it there while this console's cursor is hidden. It is no
    // write position: the cursor above stays where the drawing left it.
    void setFocus(int16_t x, int16_t y) { focusX_ = x, focusY_ = y; }
    int16_t focusX() const { return focusX_; }
    int16_t focusY() const { return focusY_; }

    void putChar(uint8_t ch);
    void putText(std::string_view s);
    void putText(std::string_view s, int width);  // right-aligned: blanks first to fill width
    void putLine(std::string_view s);
    void clearScreen();
    void restoreStartColors() { attr_ = startAttr_; }

    uint8_t readKeyByte() {
        if (beforeKey_) beforeKey_();
        return terminal_->readKeyByte(*this);
    }
    // Run before every key is read: what must be ready should the run end during the read.
    void beforeEachKey(std::function<void()> hook) { beforeKey_ = std::move(hook); }
    // What a click stands for on the screen waiting for a key now: the key bytes a user
    // would type for the same effect, or empty when it means nothing there. The screen
    // that waits sets the map; the terminal's input queue asks it when a click comes up.
    using ClickKeys = std::function<std::string(const MouseClick&)>;
    void setClickKeys(ClickKeys keys) { clickKeys_ = std::move(keys); }
    const ClickKeys& clickKeys() const { return clickKeys_; }
    std::string keysForClick(const MouseClick& click) const { return clickKeys_ ? clickKeys_(click) : std::string(); }
    Terminal& terminal() { return *terminal_; }

    // Ctrl-Break never stops this program; the switch is kept for the start-up sequence.
    void breakCheck(bool on) { breakCheck_ = on; }
    bool breakCheckOn() const { return breakCheck_; }

    void setCursorType(uint8_t start, uint8_t end) { cursorStart_ = start, cursorEnd_ = end; }
    uint8_t cursorStart() const { return cursorStart_; }
    uint8_t cursorEnd() const { return cursorEnd_; }
    bool cursorVisible() const { return (cursorStart_ & 0x20) == 0; }

    void seedRandom();
    void fixRandomSeed(uint32_t seed) { fixedSeed_ = seed, randSeed_ = seed; }
    uint16_t randomBelow(uint16_t n);

    Cell& cellAt(int x, int y) { return screenCells[size_t((y - 1) * screenWidth + (x - 1))]; }
    const Cell& cellAt(int x, int y) const { return screenCells[size_t((y - 1) * screenWidth + (x - 1))]; }

    void resetToStart();

   private:
    void writeCell(int x, int y, uint8_t ch);
    void videoServiceWriteCell(int x, int y, uint8_t ch);
    void writeRun(std::string_view chars);
    void advanceLine();
    void scrollUp();

    Terminal* terminal_;
    ConsoleSwitches ownSwitches_;
    ConsoleSwitches* switches_ = &ownSwitches_;
    uint8_t attr_ = startColors;
    uint8_t startAttr_ = startColors;
    int16_t x_ = 1, y_ = 1;
    int16_t focusX_ = 0, focusY_ = 0;
    bool breakCheck_ = true;
    uint8_t cursorStart_ = 6, cursorEnd_ = 7;
    std::optional<uint32_t> fixedSeed_;
    uint32_t randSeed_ = 0;
    ClickKeys clickKeys_;
    std::function<void()> beforeKey_;
};

}  // namespace doduv
