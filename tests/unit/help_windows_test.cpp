// The three editors' help windows, one table: each window as a whole frame over its
// editor, the key that closes it kept as read, the editor's screen put back exactly,
// and a two-byte key closing it with its 0 so that the editor acts on the second byte.
#include <gtest/gtest.h>

#include <string>

#include "support/editor_run.h"
#include "support/frame_text.h"

namespace doduv::test {
namespace {

// clang-format off
const Legend helpColours = {
    {'W', attr(white, lightGrey)},    // the help window's frame and fill
    {'Y', attr(yellow, lightGrey)},   // its title
    {'t', attr(black, lightGrey)},    // its lines, and the colour editor's item name
    {'g', attr(lightGrey, blue)},     // the title screen's shade
    {'s', attr(darkGrey, black)},     // a shadow
    {'F', attr(lightCyan, cyan)},     // the defaults window, and the "Change Colors" box
    {'f', attr(lightGreen, green)},   // the "Sample Screen" frame
    // The sample screen in the new-file colours, on black: a colour's hex digit.
    {'9', attr(lightBlue, black)},    // borderColor
    {'A', attr(lightGreen, black)},   // dateColor, and the sample window's inside
    {'B', attr(lightCyan, black)},    // normalColor
    {'C', attr(lightRed, black)},     // timeColor
    {'D', attr(lightMagenta, black)}, // pauseColor
    {'E', attr(yellow, black)},       // sizeColor and highlightColor
};
// clang-format on

struct HelpCase {
    const char* editor;
    std::string menuKeys;  // the bar to the editor's entry
    Region area;           // the window, its shadow and the cells around them
    std::string_view glyphs, attributes;
};

// The colour editor's sample screen with sizes fixed, so the cells around its help can be written out.
void fixedSizes(Program& p) {
    p.sample.sampleSizeText = {"7", "12345", "999", "64999", "0", "100"};
    p.sample.sampleTotal = 78450;
}

// clang-format off
const HelpCase helpCases[] = {
    {"VX Defaults", "", {17, 8, 65, 19},
        "                                               ║▒\n"
        " ╔═════════════════[ Help ]══════════════════╗ ║▒\n"
        " ║                                           ║ ║▒\n"
        " ║     Use Up/Down Arrows To Select Item     ║ ║▒\n"
        " ║                                           ║ ║▒\n"
        " ║      Use Left/Right Arrows To Change      ║ ║▒\n"
        " ║                                           ║ ║▒\n"
        " ║  <ESC> Or <ENTER> To Return To Main Menu  ║ ║▒\n"
        " ║                                           ║ ║▒\n"
        " ╚═══════════════════════════════════════════╝ ║▒\n"
        "                                               ║▒\n"
        "═══════════════════════════════════════════════╝▒\n",
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFs\n"
        "FWWWWWWWWWWWWWWWWWWWWYYYYWWWWWWWWWWWWWWWWWWWWWFFs\n"
        "FWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "FWWWWWWtttttttttttttttttttttttttttttttttWWWWWWsss\n"
        "FWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "FWWWWWWWtttttttttttttttttttttttttttttttWWWWWWWsss\n"
        "FWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "FWWWtttttttttttttttttttttttttttttttttttttttWWWsss\n"
        "FWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "FWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "FFFssssssssssssssssssssssssssssssssssssssssssssss\n"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFs\n"},
    {"VX Colors", key::down, {14, 7, 68, 20},
        "        7 01-01-80 12:00a │             64999 01-01-80 \n"
        " ╔════════════════════[ Help ]═════════════════════╗80 \n"
        " ║                                                 ║80 \n"
        "─║        Use Up/Down Arrows To Select Item        ║───\n"
        " ║                                                 ║   \n"
        " ║    Use Left/Right Arrows To Change Its Color    ║   \n"
        ",║                                                 ║ICK\n"
        " ║          Press <R> To Randomize Colors          ║   \n"
        " ║                                                 ║   \n"
        "═║     <ESC> Or <ENTER> To Return To Main Menu     ║═══\n"
        "▒║                                                 ║▒▒▒\n"
        "▒╚═════════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒╔══════[ Change Colors ]══════╗▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒║           Border            ║▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "EEEEEEEEEAAAAAAAAAACCCCCCA9AAAAAAAAEEEEEEEEEEAAAAAAAAAA\n"
        "EWWWWWWWWWWWWWWWWWWWWWWWYYYYWWWWWWWWWWWWWWWWWWWWWWWWAAA\n"
        "EWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssA\n"
        "9WWWWWWWWWtttttttttttttttttttttttttttttttttWWWWWWWWWss9\n"
        "AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssA\n"
        "AWWWWWtttttttttttttttttttttttttttttttttttttttttWWWWWssA\n"
        "EWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssE\n"
        "AWWWWWWWWWWWtttttttttttttttttttttttttttttWWWWWWWWWWWssA\n"
        "AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssA\n"
        "fWWWWWWtttttttttttttttttttttttttttttttttttttttWWWWWWssf\n"
        "sWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWsss\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "gggggggggggFFFFFtttttttttttttttttttttFFFFFssggggggggggg\n"},
    {"Filename Colors", key::down + key::down, {9, 5, 73, 20},
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔═════════════════════════[ Help ]══════════════════════════╗▒▒▒\n"
        "▒║                                                           ║▒▒▒\n"
        "▒║      Use Arrow Keys (Or KeyPad) To Maneuver Cursor.       ║▒▒▒\n"
        "▒║                                                           ║▒▒▒\n"
        "▒║  <ENTER> Edits The Entry Highlighted By The Cursor. You   ║▒▒▒\n"
        "▒║          Will Then Be Allowed To Enter A New Extension,   ║▒▒▒\n"
        "▒║          And A New Color.                                 ║▒▒▒\n"
        "▒║                                                           ║▒▒▒\n"
        "▒║      <C> Clears The Entry Highlighted By The Cursor.      ║▒▒▒\n"
        "▒║                                                           ║▒▒▒\n"
        "▒║               <ESC> To Return To Main Menu.               ║▒▒▒\n"
        "▒║                                                           ║▒▒▒\n"
        "▒╚═══════════════════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWggg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWttttttttttttttttttttttttttttttttttttttttttttttWWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWttttttttttttttttttttttttttttttttttttttttttttttttttttttWWWWssg\n"
        "gWWWWWWWWWWWttttttttttttttttttttttttttttttttttttttttttttttWWWWssg\n"
        "gWWWWWWWWWWWttttttttttttttttWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWtttttttttttttttttttttttttttttttttttttttttttttttWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWtttttttttttttttttttttttttttttWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"},
};
// clang-format on

TEST(HelpWindows, FrameOverTheEditorClosedByAnyKeyWithTheEditorsScreenBack) {
    for (const HelpCase& c : helpCases) {
        SCOPED_TRACE(c.editor);
        // F1 is two bytes: the help window reads the third.
        EditorRun run(c.menuKeys, key::f1 + "x" + key::escape, Settings{}, fixedSizes);
        const Screenshot& help = run.after(2);
        EXPECT_FRAME(help.cells, c.area, helpColours, c.glyphs, c.attributes);
        EXPECT_EQ(help.savesHeld, 3u);
        const Screenshot& back = run.after(3);
        EXPECT_EQ(back.lastKey, 'x') << "kept as read, not upper-cased";
        EXPECT_TRUE(sameCells(back.cells, run.after(1).cells));
        EXPECT_EQ(back.savesHeld, 2u);
    }
}

TEST(HelpWindows, TwoByteKeyClosesWithItsZeroAndTheEditorActsOnTheSecondByte) {
    for (const HelpCase& c : helpCases) {
        SCOPED_TRACE(c.editor);
        // Down closes the help with its 0; the editor then moves as for a Down of its own.
        EditorRun down(c.menuKeys, key::f1 + key::down + key::escape, Settings{}, fixedSizes);
        EditorRun plainDown(c.menuKeys, key::down + key::escape, Settings{}, fixedSizes);
        EXPECT_EQ(down.after(3).lastKey, 0);
        EXPECT_TRUE(sameCells(down.after(3).cells, down.after(1).cells));
        EXPECT_TRUE(sameCells(down.after(4).cells, plainDown.after(2).cells));
        EXPECT_EQ(down.after(4).savesHeld, 2u);

        // F1 closes it with its 0 and opens it again with its second byte.
        EditorRun again(c.menuKeys, key::f1 + key::f1 + "x" + key::escape, Settings{}, fixedSizes);
        EXPECT_TRUE(sameCells(again.after(4).cells, again.after(2).cells));
        EXPECT_EQ(again.after(4).savesHeld, 3u);
        EXPECT_EQ(again.after(5).lastKey, 'x');
    }
}

}  // namespace
}  // namespace doduv::test
