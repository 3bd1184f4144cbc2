// Reading tmux's capture-pane -e text through the terminal model: the pen carried from
// row to row, SO and SI around line-drawing letters, bright and 256-colour SGR, and the
// cells tmux leaves out at a row's end.
#include <gtest/gtest.h>

#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

TEST(TmuxCapture, ReadsCellsAsTheTerminalShowedThem) {
    // Row 1: "A" bold white on blue, then "é" with the same pen; row 2 keeps the pen and
    // shifts to the line-drawing set for "lq"; SGR 0 keeps the set; SI ends it before "▒".
    // Row 3: 256-colour and bright SGR, blink and reverse, then a row cut short.
    const std::string raw =
        "\x1b[1m\x1b[37m\x1b[44mA\xc3\xa9\n"
        "\x0elq\x1b[0mx\x0f\xe2\x96\x92\n"
        "\x1b[38;5;208m\x1b[48;5;17mB\x1b[0m\x1b[93m\x1b[104m\x1b[5m\x1b[7mC\n";
    const Capture c = parseCapture(raw);
    struct Want {
        int x, y;
        std::string glyph;
        bool acs;
        int fg, bg;
        bool bold, blink, reverse;
    };
    const Want cases[] = {
        {1, 1, "A", false, 7, 4, true, false, false},     {2, 1, "\u00e9", false, 7, 4, true, false, false},
        {1, 2, "l", true, 7, 4, true, false, false},      {2, 2, "q", true, 7, 4, true, false, false},
        {3, 2, "x", true, -1, -1, false, false, false},   {4, 2, "\u2592", false, -1, -1, false, false, false},
        {1, 3, "B", false, 208, 17, false, false, false}, {2, 3, "C", false, 11, 12, false, true, true},
        {3, 3, " ", false, -1, -1, false, false, false},  {1, 4, " ", false, -1, -1, false, false, false},
    };
    for (const Want& w : cases) {
        const TermCell& got = c.at(w.x, w.y);
        const std::string where = "(" + std::to_string(w.x) + "," + std::to_string(w.y) + ")";
        EXPECT_EQ(got.glyph, w.glyph) << where;
        EXPECT_EQ(got.acs, w.acs) << where;
        EXPECT_EQ(got.fg, w.fg) << where;
        EXPECT_EQ(got.bg, w.bg) << where;
        EXPECT_EQ(got.bold, w.bold) << where;
        EXPECT_EQ(got.blink, w.blink) << where;
        EXPECT_EQ(got.reverse, w.reverse) << where;
    }
    EXPECT_EQ(c.text(1, 2, 4), "lqx\u2592");
    EXPECT_EQ(c.rawRow(2), "\x0elq\x1b[0mx\x0f\xe2\x96\x92");
}

}  // namespace
}  // namespace doduv::test
