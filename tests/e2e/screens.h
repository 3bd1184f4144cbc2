// The screens of the program as a user sees them, derived from the positions, texts and
// colours that define them: the title screen, and each window as rows of glyphs and of
// ink letters (the legend below), without its shadow, which drawn() adds.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tmux_harness.h"

namespace doduv::test {

// One letter for each attribute the screens use; on black, the colour's hex digit.
// A blank shows only its background: inside a text it takes the text's letter, elsewhere the
// first letter for its background.
// clang-format off
inline const Legend screenLegend = {
    {'W', attr(white, blue)}, {'g', attr(lightGrey, blue)}, {'P', attr(lightBlue, blue)},
    {'M', attr(lightMagenta, magenta)}, {'Y', attr(yellow, magenta)}, {'m', attr(black, magenta)},
    {'E', attr(white, magenta)}, {'B', attr(black, lightGrey)}, {'H', attr(white, lightGrey)},
    {'h', attr(yellow, lightGrey)}, {'Q', attr(lightGreen, green)}, {'q', attr(yellow, green)},
    {'S', attr(white, green)}, {'C', attr(lightCyan, cyan)}, {'w', attr(white, cyan)},
    {'L', attr(yellow, cyan)}, {'k', attr(black, cyan)}, {'R', attr(lightRed, red)}, {'r', attr(yellow, red)},
    {'0', attr(black, black)}, {'1', attr(blue, black)}, {'2', attr(green, black)}, {'3', attr(cyan, black)},
    {'4', attr(red, black)}, {'5', attr(magenta, black)}, {'6', attr(brown, black)},
    {'7', attr(lightGrey, black)}, {'8', attr(darkGrey, black)}, {'9', attr(lightBlue, black)},
    {'a', attr(lightGreen, black)}, {'b', attr(lightCyan, black)}, {'c', attr(lightRed, black)},
    {'d', attr(lightMagenta, black)}, {'e', attr(yellow, black)}, {'f', attr(white, black)}
};
// clang-format on

// Row 1 the title, rows 2 to 24 all shade, row 25 the hint: the title screen behind every window.
inline TermScreen makeTitleScreen() {
    // The two lists run in parallel, one string per row, but they measure differently. The shade
    // character takes three bytes in UTF-8, so a glyph row here is 240 bytes long for 80 cells,
    // while an ink row is one letter per cell. A column can therefore be used as an index into an
    // ink row but not into a glyph row. The three special rows are overwritten whole below, so
    // each replacement must again fill exactly 80 cells.
    TermScreen s{std::vector<std::string>(25, repeat("\u2592", 80)),
                 std::vector<std::string>(25, std::string(80, 'g'))};
    // Index 0 is screen row 1, since tests count rows and columns from 1. The text is 30
    // characters long, so 24 + 30 + 26 makes the 80 cells, and it starts in column 25 and ends in
    // column 54. If the text changes length, the padding must change with it.
    s.glyphs[0] = std::string(24, ' ') + "VX Configuration Program v1.05" + std::string(26, ' ');
    // The hint is 17 characters long: 31 + 17 + 32 is 80, which puts it in columns 32 to 48 of row
    // 25.
    s.glyphs[24] = std::string(31, ' ') + "Press F1 For Help" + std::string(32, ' ');
    // The title row is one colour from edge to edge, blanks included, unlike the hint row below,
    // where just the words are bright.
    s.inks[0] = std::string(80, 'W');
    // These three runs must keep the same 31, 17 and 32 split as the glyphs of this row; if one is
    // shifted without the other, the bright ink no longer lies on the words. Both letters stand
    // for a blue background, so the margins differ from the hint in foreground alone.
    s.inks[24] = std::string(31, 'g') + std::string(17, 'W') + std::string(32, 'g');
    return s;
}
// Being inline, this is one object shared by all the files that include the header. It is const,
// and drawn() takes its background by const reference and returns a new screen, so a test can lay
// any number of windows over it without disturbing the next test.
inline const TermScreen titleScreen = makeTitleScreen();

// A window's top-left corner and its cells.
struct ScreenWindow {
    // The corner is that of the border, counted from 1 like the screen itself. For example, the
    // defaults window has x = 16 and its border, twelve double lines, a bracket and a blank come
    // before the title text, which therefore starts in column 31 of row 6, just where the tests
    // look for it.
    int x, y;
    // Both lists need the same number of rows, and each pair of rows must cover the same number of
    // cells. They have the same type, so swapping them in an initializer still compiles. Row
    // lengths cannot be compared with size(): the main menu's top row is 31 ink letters but 67
    // bytes of glyphs, because its 18 line characters take three bytes each. The dots in the
    // picker's ink rows have no entry in screenLegend, so that row has to be replaced before its
    // inks are compared.
    std::vector<std::string> glyphs, inks;
};

// The screen with the window drawn over it, shadow and all.
inline TermScreen drawn(const TermScreen& under, const ScreenWindow& w) {
    // The size comes from the inks because there one byte is one cell; the glyph strings would
    // give a width far too large. Just the first row is measured, so all the rows of a window must
    // be equally wide. A window without rows makes at(0) throw instead of reading past the end of
    // an empty list. The casts bring the sizes to the int type of the coordinates.
    const int width = int(w.inks.at(0).size()), height = int(w.inks.size());
    // The window goes on first and the shadow is then added to that result. withShadow is given
    // the last column and row that belong to the window, hence the minus one: the main menu at 25,
    // 8 is 31 cells wide and 11 high, so its far corner is 55, 18. As a new screen is returned,
    // calls can be nested to stack windows, for instance the quit window over a menu screen, with
    // the lower one passed as the background.
    return under.with(w.x, w.y, w.glyphs, w.inks).withShadow(w.x, w.y, w.x + width - 1, w.y + height - 1);
}

// clang-format off
// The main menu, without its bar (menuScreen lays it on).
inline const ScreenWindow mainMenuWindow = {25, 8,
    {
        "╔════════[ Main Menu ]════════╗",
        "║                             ║",
        "║         VX Defaults         ║",
        "║                             ║",
        "║          VX Colors          ║",
        "║                             ║",
        "║       Filename Colors       ║",
        "║                             ║",
        "║            Quit             ║",
        "║                             ║",
        "╚═════════════════════════════╝",
    },
    {
        "MMMMMMMMMMMYYYYYYYYYMMMMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "MMMMMMMMMMmmmmmmmmmmmMMMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "MMMMMMMMMMMmmmmmmmmmMMMMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "MMMMMMMMmmmmmmmmmmmmmmmMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "MMMMMMMMMMMMMmmmmMMMMMMMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    }};

// "Save Changes?"
inline const ScreenWindow quitWindow = {25, 12,
    {
        "┌──────────[ Quit ]───────────┐",
        "│        Save Changes?        │",
        "└─────────────────────────────┘",
    },
    {
        "QQQQQQQQQQQQQqqqqQQQQQQQQQQQQQQ",
        "QQQQQQQQQSSSSSSSSSSSSSQQQQQQQQQ",
        "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ",
    }};

// The default settings editor with the values of a new file, without its bar.
inline const ScreenWindow defaultsWindow = {16, 6,
    {
        "╔════════════[ VX Default Settings ]════════════╗",
        "║                                               ║",
        "║                                               ║",
        "║   Direct Screen Writes ..... YES              ║",
        "║   Snow Checking ............ NO               ║",
        "║   Directories Are .......... Separate         ║",
        "║   Show Hidden Files ........ YES              ║",
        "║   Sort Files By ............ File Name        ║",
        "║   Sort Order ............... Ascending        ║",
        "║   Screen Pausing ........... YES              ║",
        "║   Screen Clearing .......... NO               ║",
        "║   Directory Format ......... Two Columns      ║",
        "║                                               ║",
        "╚═══════════════════════════════════════════════╝",
    },
    {
        "CCCCCCCCCCCCCCCwwwwwwwwwwwwwwwwwwwCCCCCCCCCCCCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLLLLLLLwwwwwCkkkCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLwwwwwwwwwwwwCkkkCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLLwwwwwwwwwwCkkkkkkkkCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLLLLwwwwwwwwCkkkCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLwwwwwwwwwwwwCkkkkkkkkkkkkkkCCCC",
        "CCCCLLLLLLLLLLLwwwwwwwwwwwwwwwCkkkkkkkkkkCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLwwwwwwwwwwwCkkkCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLLwwwwwwwwwwCkkkCCCCCCCCCCCCCCC",
        "CCCCLLLLLLLLLLLLLLLLLwwwwwwwwwCkkkkkkkkkkkkkCCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
    }};

// Its help window.
inline const ScreenWindow defaultsHelpWindow = {18, 9,
    {
        "╔═════════════════[ Help ]══════════════════╗",
        "║                                           ║",
        "║     Use Up/Down Arrows To Select Item     ║",
        "║                                           ║",
        "║      Use Left/Right Arrows To Change      ║",
        "║                                           ║",
        "║  <ESC> Or <ENTER> To Return To Main Menu  ║",
        "║                                           ║",
        "╚═══════════════════════════════════════════╝",
    },
    {
        "HHHHHHHHHHHHHHHHHHHBhhhhBHHHHHHHHHHHHHHHHHHHH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    }};

// The colour editor's sample, with the colours of a new file; the six sizes and the
// total line (row 12) are left blank, since they are drawn at random (sampleScreen fills them).
inline const ScreenWindow sampleWindow = {3, 4,
    {
        "╔════════════════════════════[ Sample Screen ]════════════════════════════╗",
        "║                                                                         ║",
        "║  ──────────────────────────────────┬──────────────────────────────────  ║",
        "║                    01-01-80 12:00a │                   01-01-80 12:00a  ║",
        "║                    01-01-80 12:00a │                   01-01-80 12:00a  ║",
        "║                    01-01-80 12:00a │                   01-01-80 12:00a  ║",
        "║  ──────────────────────────────────┴──────────────────────────────────  ║",
        "║                    0 Directories, And 0 Files Listed,                   ║",
        "║                                                                         ║",
        "║        55,324,436 Bytes Free On Drive C: (Volume Label: TARNWICK)       ║",
        "║               <Press Any Key To Continue, <ESC> To Abort>               ║",
        "║                                                                         ║",
        "╚═════════════════════════════════════════════════════════════════════════╝",
    },
    {
        "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQSSSSSSSSSSSSSQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ",
        "Q0000000000000000000000000000000000000000000000000000000000000000000000000Q",
        "Q0099999999999999999999999999999999999999999999999999999999999999999999900Q",
        "Q000000000eeeeeeeeeeaaaaaaaaaacccccc0900000000eeeeeeeeeeaaaaaaaaaacccccc00Q",
        "Q000000000eeeeeeeeeeaaaaaaaaaacccccc0900000000eeeeeeeeeeaaaaaaaaaacccccc00Q",
        "Q000000000eeeeeeeeeeaaaaaaaaaacccccc0900000000eeeeeeeeeeaaaaaaaaaacccccc00Q",
        "Q0099999999999999999999999999999999999999999999999999999999999999999999900Q",
        "Q00000000000000000000ebbbbbbbbbbbbbbbbbbebbbbbbbbbbbbbb0000000000000000000Q",
        "Q0000000000000000000000000000000000000000000000000000000000000000000000000Q",
        "Q00000000eeeeeeeeeebbbbbbbbbbbbbbbbbbbbbee99bbbbbbbbbbbbbbeeeeeeee90000000Q",
        "Q000000000000000ddddddddddddddddddddddddddddddddddddddddddd000000000000000Q",
        "Q0000000000000000000000000000000000000000000000000000000000000000000000000Q",
        "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ",
    }};

// The colour editor's item window, with its first item on the bar.
inline const ScreenWindow changeColorsWindow = {25, 19,
    {
        "╔══════[ Change Colors ]══════╗",
        "║           Border            ║",
        "╚═════════════════════════════╝",
    },
    {
        "CCCCCCCCCLLLLLLLLLLLLLCCCCCCCCC",
        "CCCCCBBBBBBBBBBBBBBBBBBBBBCCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
    }};

// Its help window.
inline const ScreenWindow colorsHelpWindow = {15, 8,
    {
        "╔════════════════════[ Help ]═════════════════════╗",
        "║                                                 ║",
        "║        Use Up/Down Arrows To Select Item        ║",
        "║                                                 ║",
        "║    Use Left/Right Arrows To Change Its Color    ║",
        "║                                                 ║",
        "║          Press <R> To Randomize Colors          ║",
        "║                                                 ║",
        "║     <ESC> Or <ENTER> To Return To Main Menu     ║",
        "║                                                 ║",
        "╚═════════════════════════════════════════════════╝",
    },
    {
        "HHHHHHHHHHHHHHHHHHHHHHBhhhhBHHHHHHHHHHHHHHHHHHHHHHH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBH",
        "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    }};

// The filename colours editor's grid with the entries of a new file, the cursor on entry 1.
inline const ScreenWindow extensionsWindow = {11, 7,
    {
        "╔════════════════[ Extensions And Colors ]════════════════╗",
        "║◄<DIR>►     <─>       <─>       <─>       <─>       <─>  ║",
        "║  <─>       <─>       <─>       <─>       <─>       <─>  ║",
        "║  <─>       <─>       <─>       <─>       <─>       <─>  ║",
        "║  <─>       <─>       <─>       <─>       <─>       <─>  ║",
        "║  <─>       <─>       <─>       <─>       <─>       <─>  ║",
        "╚═════════════════════════════════════════════════════════╝",
    },
    {
        "RRRRRRRRRRRRRRRRRRRrrrrrrrrrrrrrrrrrrrrrRRRRRRRRRRRRRRRRRRR",
        "Rfdddddf00000888000000088800000008880000000888000000088800R",
        "R008880000000888000000088800000008880000000888000000088800R",
        "R008880000000888000000088800000008880000000888000000088800R",
        "R008880000000888000000088800000008880000000888000000088800R",
        "R008880000000888000000088800000008880000000888000000088800R",
        "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR",
    }};

// Its command legend.
inline const ScreenWindow commandsWindow = {15, 16,
    {
        "╔══════════════════[ Commands ]═══════════════════╗",
        "║  <ENTER> = Edit   <C> = Clear    <ESC> = Quit   ║",
        "╚═════════════════════════════════════════════════╝",
    },
    {
        "CCCCCCCCCCCCCCCCCCCCCLLLLLLLLCCCCCCCCCCCCCCCCCCCCCC",
        "CCCwkkkkkwwwwwwwwCCCwkwwwwwwwwwCCCCwkkkwwwwwwwwCCCC",
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
    }};

// The window that takes a new extension.
inline const ScreenWindow editExtensionWindow = {23, 13,
    {
        "┌───────[ Edit Extension ]───────┐",
        "│    Enter New Extension:        │",
        "└────────────────────────────────┘",
    },
    {
        "MMMMMMMMMMEEEEEEEEEEEEEEMMMMMMMMMM",
        "MMMMMYYYYYYYYYYYYYYYYYYYYYMMMMMMMM",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    }};

// The colour picker, its markers on colour 1; the blinking swatches of row 20
// are left to swatchRow.
inline const ScreenWindow selectColorWindow = {8, 16,
    {
        "┌────────────────────────[ Select Color ]────────────────────────┐",
        "│                                                                │",
        "│  <██> ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██   │",
        "│                                                                │",
        "│   ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██   │",
        "│                                                                │",
        "└────────────────────────────────────────────────────────────────┘",
    },
    {
        "PPPPPPPPPPPPPPPPPPPPPPPPPPWWWWWWWWWWWWWWPPPPPPPPPPPPPPPPPPPPPPPPPP",
        "P0000000000000000000000000000000000000000000000000000000000000000P",
        "P00f11f022003300440055006600770088009900aa00bb00cc00dd00ee00ff000P",
        "P0000000000000000000000000000000000000000000000000000000000000000P",
        "P000..00..00..00..00..00..00..00..00..00..00..00..00..00..00..000P",
        "P0000000000000000000000000000000000000000000000000000000000000000P",
        "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP",
    }};

// clang-format on

// The main menu over the title screen, its bar (columns 27 to 53) on the row given.
inline TermScreen menuScreen(int barRow = 10) {
    // The bar is laid on last, so that its ink replaces the magenta letters of the window, while
    // the glyphs stay and the item's text now reads black on light grey. The 27 columns leave one
    // magenta cell free inside each side border, which stand in columns 25 and 55. The window
    // starts on row 8 and its items are two rows apart, so the rows that make sense are 10, 12, 14
    // and 16, from VX Defaults down to Quit. Nothing here checks the argument; another row would
    // simply be given a bar with no item on it.
    return drawn(titleScreen, mainMenuWindow).inked(27, barRow, std::string(27, 'B'));
}

// The same letters for colours 1 to 15 blinking on black (the picker's bottom row).
inline Legend blinkingOnBlack() {
    // Black on black is entered by hand, without the blink bit, because the plain cells around the
    // swatches do not blink. The loop leaves that attribute out, so the letter 0 is not entered a
    // second time with another meaning.
    Legend legend = {{'0', attr(black, black)}};
    // An attribute below 0x10 has a black background, since the background sits above the low four
    // bits that hold the foreground. That leaves the letters 1 to 9 and a to f. Setting bit 0x80
    // makes each of them blink: c, which is 0x0C in screenLegend, becomes 0x8C here. The bitwise
    // or yields an int, so the cast back to uint8_t is needed for the value to be accepted inside
    // the braces.
    for (const auto& [letter, attribute] : screenLegend)
        if (attribute < 0x10 && attribute != attr(black, black)) legend.push_back({letter, uint8_t(attribute | 0x80)});
    // The result has 16 entries: steady black and the 15 blinking colours. Because the letters are
    // those of screenLegend, the same text can describe a steady row and a blinking one, and the
    // legend chosen for the comparison decides which is meant. Attributes with other backgrounds,
    // such as the picker's blue border, have no letter in it, so it suits just the cells inside
    // the border.
    return legend;
}

}  // namespace doduv::test
