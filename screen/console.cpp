// The teletype write rules of the text adapter: wrap at column 80, scroll when
// the last cell is written, control bytes 7, 8, 10 and 13 act instead of showing.
#include "screen/console.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace doduv {

namespace {

// A character that acts rather than shows: bell, backspace, line feed, carriage return.
constexpr bool acts(uint8_t ch) { return ch <= 13 && ((1u << ch) & (1u << 7 | 1u << 8 | 1u << 10 | 1u << 13)) != 0; }

constexpr std::string_view blanks = "                                                                                ";
static_assert(blanks.size() == screenWidth);

}  // namespace

void Console::resetToStart() {
    for (Cell& c : screenCells) c = Cell{' ', startColors};
    attr_ = startAttr_ = startColors;
    x_ = y_ = 1;
    focusX_ = focusY_ = 0;
}

void Console::setTextColor(int16_t c) {
    uint8_t v = uint8_t(c);
    uint8_t fg = v & 0x0F;
    if (v > 15) fg |= blinkBit;
    attr_ = uint8_t((attr_ & 0x70) | fg);
}

void Console::setBackColor(int16_t c) { attr_ = uint8_t((attr_ & 0x8F) | ((uint8_t(c) & 0x07) << 4)); }

void Console::moveTo(int16_t x, int16_t y) {
    if (x < 1 || x > screenWidth || y < 1 || y > screenHeight) return;
    x_ = x;
    y_ = y;
}

void Console::writeCell(int x, int y, uint8_t ch) {
    if (!switches_->directWrites) {
        videoServiceWriteCell(x, y, ch);
        return;
    }
    // Snow checking waits for the display's retrace; there is no retrace to wait for here.
    if (switches_->snowChecking) ++writeCounts.retraceWaits;
    ++writeCounts.direct;
    cellAt(x, y) = Cell{ch, attr_};
}

// The BIOS write-character service: one cell per call, cursor placed first.
void Console::videoServiceWriteCell(int x, int y, uint8_t ch) {
    ++writeCounts.videoService;
    Cell& cell = cellAt(x, y);
    cell.ch = ch;
    cell.attr = attr_;
}

// What writeCell does for each of the characters, at the cursor and on, counted on the
// path the switches choose; the caller keeps them within the cursor's row.
void Console::writeRun(std::string_view chars) {
    if (!switches_->directWrites) {
        writeCounts.videoService += chars.size();
    } else {
        if (switches_->snowChecking) writeCounts.retraceWaits += chars.size();
        writeCounts.direct += chars.size();
    }
    Cell* cell = &cellAt(x_, y_);
    for (char ch : chars) *cell++ = Cell{uint8_t(ch), attr_};
}

void Console::scrollUp() {
    std::memmove(&screenCells[0], &screenCells[screenWidth], sizeof(Cell) * screenWidth * (screenHeight - 1));
    for (int x = 1; x <= screenWidth; ++x) cellAt(x, screenHeight) = Cell{' ', attr_};
}

void Console::advanceLine() {
    if (y_ == screenHeight)
        scrollUp();
    else
        ++y_;
}

void Console::putChar(uint8_t ch) {
    switch (ch) {
        case 7: terminal_->bell(*this); return;
        case 8:
            if (x_ > 1) --x_;
            return;
        case 10: advanceLine(); return;
        case 13: x_ = 1; return;
        default: break;
    }
    writeCell(x_, y_, ch);
    if (++x_ > screenWidth) {
        x_ = 1;
        advanceLine();
    }
}

// Characters that only show are written a row's rest at a time, each cell exactly as
// putChar would write it; the others go through putChar.
void Console::putText(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t room = std::min(s.size() - i, size_t(screenWidth - x_ + 1));
        size_t n = 0;
        while (n < room && !acts(uint8_t(s[i + n]))) ++n;
        if (n == 0) {
            putChar(uint8_t(s[i++]));
            continue;
        }
        writeRun(s.substr(i, n));
        i += n;
        x_ = int16_t(x_ + int16_t(n));
        if (x_ > screenWidth) {
            x_ = 1;
            advanceLine();
        }
    }
}

void Console::putText(std::string_view s, int width) {
    for (int pad = width - int(s.size()); pad > 0; pad -= screenWidth)
        putText(blanks.substr(0, size_t(std::min(pad, screenWidth))));
    putText(s);
}

void Console::putLine(std::string_view s) {
    putText(s);
    x_ = 1;
    advanceLine();
}

void Console::clearScreen() {
    for (Cell& c : screenCells) c = Cell{' ', attr_};
    x_ = y_ = 1;
}

void Console::seedRandom() {
    if (fixedSeed_) {
        randSeed_ = *fixedSeed_;
        return;
    }
    auto now = std::chrono::system_clock::now().time_since_epoch();
    randSeed_ = uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// A 32-bit linear congruential generator; the high half of seed * n is the result.
uint16_t Console::randomBelow(uint16_t n) {
    randSeed_ = randSeed_ * 134775813u + 1u;
    return uint16_t((uint64_t(randSeed_) * n) >> 32);
}

}  // namespace doduv
