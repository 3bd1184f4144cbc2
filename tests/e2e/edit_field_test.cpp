// The Edit Extension field through the real binary in tmux: the terminal's cursor is
// shown where the next character goes, as a steady underline where terminfo can shape it,
// and hidden again once the field is done, the terminal's own shape back, a bell
// typed into it (Ctrl-G, echoed twice) rings the terminal's bell twice, Ctrl-Z does
// nothing, an arrow key as the third character ends the field with its NUL and moves
// the picker's cursor, the saved file then reading back as the editor held it, and Alt
// with a letter enters the PC's two characters for it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

class EditField : public TerminalRun {
   protected:
    void SetUp() override {
        TerminalRun::SetUp();
        if (IsSkipped()) return;
        if (!startProgram()) return;
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        tmux_->send("\x1b[B\x1b[B\r");
        waitForText(30, 7, "Extensions And Colors");
        tmux_->send("\x1b[C");  // entry 2, empty
        ASSERT_TRUE(waitUntil([&] { return tmux_->capture().at(22, 8).glyph == "\u25C4"; })) << tmux_->capture().raw;
        grid_ = tmux_->settledCapture();
    }
    // tmux counts from 0: column x, row y of the screen is (x - 1, y - 1).
    std::string cursor() const { return tmux_->display("#{cursor_flag} #{cursor_x},#{cursor_y}"); }
    void openField() {
        tmux_->send("\r");
        waitForText(28, 14, "Enter New Extension: ");
    }
    bool waitForCursor(const std::string& want) {
        return waitUntil([&] { return cursor() == want; });
    }
    void leave() {
        tmux_->send("\x1b");
        ASSERT_TRUE(waitForMenu());
        quitWithoutSaving();
        expectTerminalRestored();
    }
    // Leaves the grid, saves at the quit prompt, and holds the file to what the editor stored.
    void saveAndExpect(const std::vector<std::pair<int, std::string>>& lines) {
        tmux_->send("\x1b");
        ASSERT_TRUE(waitForMenu());
        tmux_->send("q");
        waitForText(34, 13, "Save Changes?");
        tmux_->send("y");
        ASSERT_TRUE(waitForStatus());
        EXPECT_EQ(status(), "0\n");
        expectTerminalRestored();
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfigWith(lines));
        const std::string check = shell("cd " + dir_.string() + " && '" DODUV_BINARY "' --check VX.CFG 2>&1; echo $?");
        EXPECT_EQ(check, "0\n") << "what the editor stored is in the editors' domain";
    }
    Capture grid_;
};

TEST_F(EditField, CursorShownWhereTheNextCharacterGoesThenHiddenAgain) {
    ASSERT_EQ(tmux_->display("#{cursor_flag}"), "0") << "precondition: the cursor is hidden on the grid";
    openField();
    EXPECT_TRUE(waitForCursor("1 48,13")) << "on the field's first cell: " << cursor();
    tmux_->send("e");
    EXPECT_TRUE(waitForCursor("1 49,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 2), "E ");
    tmux_->send("\x7f");  // Backspace as the terminal sends it
    EXPECT_TRUE(waitForCursor("1 48,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 2), "  ");
    tmux_->send("x");
    EXPECT_TRUE(waitForCursor("1 49,13")) << cursor();
    tmux_->send("a");
    EXPECT_TRUE(waitForCursor("1 50,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 3), "XA ");
    tmux_->send("b");  // the third character ends the field; the picker follows
    waitForText(35, 16, "Select Color");
    EXPECT_EQ(tmux_->display("#{cursor_flag}"), "0") << "the cursor stays shown in the picker";
    tmux_->send("\x1b");  // nothing stored
    EXPECT_EQ(waitForScreen(grid_), "");
    EXPECT_EQ(tmux_->display("#{cursor_flag}"), "0");
    leave();
}

TEST_F(EditField, CtrlGEchoedTwiceRingsTheTerminalsBellTwice) {
    openField();
    ASSERT_TRUE(waitForCursor("1 48,13")) << cursor();
    const std::string output = file("output.bin");
    tmux_->recordOutput(output);
    ASSERT_EQ(tmux_->display("#{window_bell_flag}"), "0") << "precondition: no bell yet";
    tmux_->send("a");
    ASSERT_TRUE(waitForCursor("1 49,13")) << cursor();
    tmux_->settledCapture();
    EXPECT_EQ(bellsIn(slurp(output)), 0) << "a letter rang the bell";

    tmux_->send("\x07");
    // Stored like any other character: the field moves on, and nothing shows in its cell.
    EXPECT_TRUE(waitForCursor("1 50,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 2), "A ");
    EXPECT_TRUE(waitUntil([&] { return bellsIn(slurp(output)) >= 2; })) << bellsIn(slurp(output)) << " bells";
    tmux_->settledCapture();
    EXPECT_EQ(bellsIn(slurp(output)), 2);
    EXPECT_TRUE(waitUntil([&] { return tmux_->display("#{window_bell_flag}") == "1"; })) << "tmux saw no bell";

    tmux_->send("\x1b");  // cancels
    EXPECT_EQ(waitForScreen(grid_), "");
    leave();
}

TEST_F(EditField, CtrlZDoesNothingAndAnArrowAsTheThirdCharacterAlsoMovesThePicker) {
    openField();
    ASSERT_TRUE(waitForCursor("1 48,13")) << cursor();
    tmux_->send("a");
    ASSERT_TRUE(waitForCursor("1 49,13")) << cursor();
    tmux_->send("\x1a");  // Ctrl-Z: neither echoed nor stored; the field waits on the same cell
    tmux_->send("b");
    ASSERT_TRUE(waitForCursor("1 50,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 3), "AB ");
    tmux_->send("\x1b[A");  // Up: its NUL is the third character, its H moves the picker from colour 1 to 31
    waitForText(35, 16, "Select Color");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(67, 20, 4) == "<\u2588\u2588>"; }))
        << tmux_->capture().raw;
    tmux_->send("\r");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(24, 8, 3) == "AB "; })) << tmux_->capture().raw;
    saveAndExpect({{27, "<DIR>"}, {29, std::string("AB\0  ", 5)}, {30, "31"}});
}

// Alt-Q, which tmux sends as Escape and q in one write, is the PC's 0 and scan code 16: two
// characters, an empty cell and '►', where Escape would have cancelled the field.
TEST_F(EditField, AltAndALetterEntersTwoCharacters) {
    openField();
    ASSERT_TRUE(waitForCursor("1 48,13")) << cursor();
    tmux_->cmd("send-keys M-q");
    ASSERT_TRUE(waitForCursor("1 50,13")) << cursor();
    EXPECT_EQ(tmux_->capture().text(49, 14, 3), " \u25BA ");
    tmux_->send("x");  // the third character ends the field
    waitForText(35, 16, "Select Color");
    tmux_->send("\r");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(24, 8, 3) == " \u25BAX"; })) << tmux_->capture().raw;
    saveAndExpect({{27, "<DIR>"}, {29, std::string("\0\x10X  ", 5)}, {30, "1"}});
}

// DECSCUSR as xterm-256color's Ss (with 4) and Se give it.
const std::string underline = "\x1b[4 q", ownShape = "\x1b[2 q";

// The shapes asked for in what the pane received, in order: 'U' the underline, 'O' the
// terminal's own.
std::string shapesIn(const std::string& output) {
    std::string shapes;
    for (size_t at = 0; (at = output.find(" q", at)) != std::string::npos; at += 2) {
        if (at >= 3 && output.compare(at - 3, 5, underline) == 0) shapes += 'U';
        if (at >= 3 && output.compare(at - 3, 5, ownShape) == 0) shapes += 'O';
    }
    return shapes;
}

TEST_F(EditField, TheFieldsCursorIsASteadyUnderlineAndTheTerminalsOwnShapeComesBack) {
    const std::string output = file("output.bin");
    tmux_->recordOutput(output);
    openField();
    ASSERT_TRUE(waitForCursor("1 48,13")) << cursor();
    EXPECT_TRUE(waitUntil([&] { return shapesIn(slurp(output)) == "U"; })) << hexBytes(slurp(output));
    tmux_->send("e");
    ASSERT_TRUE(waitForCursor("1 49,13")) << cursor();
    tmux_->send("\x1b");  // cancels: the cursor hidden, its shape the terminal's again
    EXPECT_EQ(waitForScreen(grid_), "");
    EXPECT_TRUE(waitUntil([&] { return shapesIn(slurp(output)) == "UO"; })) << shapesIn(slurp(output));
    leave();
    EXPECT_EQ(shapesIn(slurp(output)), "UO") << "nothing more to put back at the end";
}

// From an interactive bash, so that the stop stops it: a stop takes the underline back
// with the rest of the terminal's state, fg gives it again, and a signal that ends the
// program in the field takes it back too.
using FieldFromShell = TerminalRun;

TEST_F(FieldFromShell, TheUnderlineIsTakenBackAtAStopAndAnEndingSignalAndGivenAgainAtFg) {
    if (!startShell()) return;
    runFromShell("", "; echo $? > status");
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const std::string output = file("output.bin");
    tmux_->recordOutput(output);
    tmux_->send("\x1b[B\x1b[B\r");
    waitForText(30, 7, "Extensions And Colors");
    tmux_->send("\x1b[C\r");  // entry 2, its field
    waitForText(28, 14, "Enter New Extension: ");
    const auto fieldCursor = [&] { return tmux_->display("#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 48,13"; };
    ASSERT_TRUE(waitUntil(fieldCursor)) << tmux_->capture().raw;
    ASSERT_TRUE(waitUntil([&] { return shapesIn(slurp(output)) == "U"; })) << hexBytes(slurp(output));

    ASSERT_NO_FATAL_FAILURE(stopFromOutside(SIGTSTP));
    EXPECT_EQ(shapesIn(slurp(output)), "UO") << "the shell's prompt with the underline left on";
    ASSERT_TRUE(waitForStatus());  // the shell's 148 for the stop
    std::filesystem::remove(file("status"));
    tmux_->send("fg; echo $? > status\r");
    EXPECT_TRUE(waitUntil(fieldCursor)) << tmux_->capture().raw;
    // Each repaint gives the underline again (fg may bring more than one).
    EXPECT_TRUE(waitUntil([&] { return shapesIn(slurp(output)).starts_with("UOU"); })) << shapesIn(slurp(output));
    tmux_->settledCapture();
    const std::string beforeEnd = shapesIn(slurp(output));
    EXPECT_EQ(beforeEnd.find('O', 2), std::string::npos) << beforeEnd;

    ASSERT_EQ(kill(pid(), SIGTERM), 0);
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "143\n");
    EXPECT_EQ(shapesIn(slurp(output)), beforeEnd + "O");
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag}"), "0 1");
}

}  // namespace
}  // namespace doduv
