// What the screen writer knows of a terminal (its strings, padding already resolved) and
// what one cell looks like there. Plain data shared by the writer, its pen and its moves.
// Coordinates are 0-based terminal rows and columns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>

namespace doduv {

// An empty string or function: the terminal has no such capability.
struct TerminalCaps {
    std::function<std::string(int row, int col)> moveTo;  // cup: required
    std::function<std::string(int col)> moveToColumn;     // hpa
    std::function<std::string(int n)> moveRight;          // cuf
    std::function<std::string(int n)> moveLeft;           // cub
    std::function<std::string(int n)> eraseChars;         // ech
    std::string home, moveRight1, moveLeft1, carriageReturn = "\r", lineFeed = "\n";
    std::string moveUp1;       // cuu1: up a row, the column kept
    std::string reverseIndex;  // ESC M where ri is that: up a row, scrolling only on the top one
    std::string clearScreen, clearToEnd;
    bool backColorErase = false, autoMargins = false, newlineGlitch = false;
    std::string autoMarginsOff, autoMarginsOn;
    std::string insertBlank, enterInsert, exitInsert;  // ich1 (or ich 1), smir, rmir
    std::string hideCursor, showCursor, bell = "\a";
    std::string underlineCursor, ownCursor;  // Ss with 4 (a steady underline) and Se: both or neither
    std::string enableAcs, enterAcs, exitAcs;
    std::array<char, 128> acsMap{};  // VT100 line-drawing letter -> the terminal's byte, 0 when missing
    std::string attrsOff, bold, blink, reverse;
    std::array<std::string, 16> foreground, background;  // by ANSI colour number; empty without colours
    // Or, where every one of those is known to be ESC [ params m without making it, the
    // strings made as they are first needed (making all 32 costs more than the rest of the
    // terminal's set-up): the arrays are then empty.
    std::function<std::string(int n, bool foreground)> makeColor;
};

// One cell as the terminal shows it: the glyph code (a CP437 byte) and the pen. Plain data
// with no defaults, so the writer's two screens of looks cost nothing until they are filled.
struct alignas(4) TermLook {
    static constexpr uint8_t boldFlag = 1, blinkFlag = 2, reverseFlag = 4;
    uint8_t glyph;
    int8_t fg, bg;  // ANSI colour numbers, -1 the terminal's default
    uint8_t flags;
    bool operator==(const TermLook&) const = default;
    // The whole look as one word, so the writer compares a cell in one instruction.
    uint32_t word() const { return std::bit_cast<uint32_t>(*this); }
    // The pen alone: colours and flags, the glyph left out.
    uint32_t penWord() const {
        TermLook pen = *this;
        pen.glyph = 0;
        return pen.word();
    }
};
static_assert(sizeof(TermLook) == 4, "a look is one word");

}  // namespace doduv
