// The title screen and the main menu through the real binary in each kind of terminal:
// the whole 80x25 frame as glyphs and colours, the bar moved by Down, and the raw colour
// bytes tmux holds for the title row, the bar and the hint.
#include <gtest/gtest.h>

#include <string>

#include "e2e/screens.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// One kind of terminal: TERM, the locale for LANG and LC_ALL, and the palette in which expectFrame
// is to read the colours.
struct TermCase {
    const char* term;
    const char* locale;
    Palette palette;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term << " " << c.locale; }

class EachTerminal : public TerminalRun, public ::testing::WithParamInterface<TermCase> {};

// Compares the whole frame twice, with the bar on row 10 and after one Down on row 12, so anything
// Down disturbs elsewhere shows up too.
TEST_P(EachTerminal, TitleScreenAndMenuAsWholeFramesThenDownMovesTheBar) {
    const TermCase& tc = GetParam();
    const std::string locale = tc.locale;
    if (!startProgram(tc.term, "LANG=" + locale + " LC_ALL=" + locale)) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const Palette p = tc.palette;
    const bool utf8 = locale != "C";
    // The expected screens are written in Unicode; for the C locale their rows are turned into
    // line-drawing letters before comparing.
    const auto inSet = [&](const std::vector<std::string>& rows) { return utf8 ? rows : inLineDrawingSet(rows); };

    Capture c = tmux_->settledCapture();
    expectFrame(c, 1, 1, inSet(menuScreen(10).glyphs), menuScreen(10).inks, p, screenLegend);
    for (int y : {2, 7, 20, 24})
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(c.at(x, y).acs, !utf8) << "shade at (" << x << "," << y << ")";
    // The literal sequences below hold for sixteen colours and UTF-8 glyphs; other palettes and
    // the C locale produce different bytes.
    if (p == Palette::colors16 && utf8) {
        const std::string blanks24(24, ' '), blanks26(26, ' ');
        // 24 blanks, 30 characters of title and 26 blanks fill the 80 columns in one colour run,
        // bright white (97) on blue (44).
        EXPECT_EQ(c.rawRow(1), "\x1b[97m\x1b[44m" + blanks24 + "VX Configuration Program v1.05" + blanks26);
        // The bar is 27 columns wide: 8 + 11 + 8 here, 9 + 9 + 9 for VX Colors.
        EXPECT_NE(c.rawRow(10).find("\x1b[30m\x1b[47m        VX Defaults        \x1b[95m\x1b[45m"), std::string::npos)
            << c.rawRow(10);
        EXPECT_NE(c.rawRow(12).find("\x1b[95m\x1b[45m\u2551          \x1b[30mVX Colors"), std::string::npos)
            << c.rawRow(12);
        // 31 + 17 + 32 = 80. The row opens without a colour sequence, so it relies on the colours
        // carried over from the row above.
        EXPECT_EQ(c.rawRow(25), std::string(31, ' ') + "\x1b[97mPress F1 For Help\x1b[37m" + std::string(32, ' '));
    }

    tmux_->send("\x1b[B");
    c = menuWithBarOn(12, p);
    expectFrame(c, 1, 1, inSet(menuScreen(12).glyphs), menuScreen(12).inks, p, screenLegend);
    if (p == Palette::colors16 && utf8) {
        EXPECT_NE(c.rawRow(12).find("\x1b[30m\x1b[47m         VX Colors         \x1b[95m\x1b[45m"), std::string::npos)
            << c.rawRow(12);
        // Background 47 is the bar's, so finding it on row 10 would mean the old position wasn't
        // repainted.
        EXPECT_EQ(c.rawRow(10).find("\x1b[47m"), std::string::npos) << "the bar stayed on VX Defaults";
    }

    quitWithoutSaving();
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, EachTerminal,
    ::testing::Values(TermCase{"xterm-256color", "C.UTF-8", Palette::colors16},
                      TermCase{"xterm", "C.UTF-8", Palette::colors8}, TermCase{"screen", "C.UTF-8", Palette::colors8},
                      TermCase{"tmux", "C.UTF-8", Palette::colors8}, TermCase{"linux", "C.UTF-8", Palette::colors8},
                      TermCase{"vt100", "C.UTF-8", Palette::mono}, TermCase{"xterm-256color", "C", Palette::colors16}),
    [](const auto& suite) {
        // The locale is part of the name because xterm-256color occurs twice, and gtest rejects
        // duplicate names.
        std::string n = std::string(suite.param.term) + "_" + suite.param.locale;
        for (char& ch : n)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace doduv
