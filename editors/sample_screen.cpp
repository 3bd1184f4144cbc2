// The sample screen: rule lines on rows 6 and 10 with a divider in column 40,
// file lines from columns 13 and 49, summary lines on rows 11-13, the pause prompt on 14.
#include "editors/sample_screen.h"

#include <string>

#include "editors/program.h"
#include "screen/boxes.h"
#include "screen/screen_text.h"

namespace doduv {

namespace {

constexpr uint8_t horizontal = 196, vertical = 179, teeDown = 194, teeUp = 193;  // ─ │ ┬ ┴
constexpr int ruleHalf = 34;

// The line is 34 + 1 + 34 = 69 characters. Put at column 6 it ends at 74, and its middle character
// falls on 6 + 34 = 40, the divider's column.
std::string ruleLine(uint8_t middle) {
    std::string line(ruleHalf, char(horizontal));
    line += char(middle);
    line.append(ruleHalf, char(horizontal));
    return line;
}

void putColored(Console& con, int16_t color, std::string_view text) {
    con.setTextColor(color);
    con.putText(text);
}

}  // namespace

void sampleSizes(Program& p) {
    Console& con = p.console;
    // Starting from 0 keeps a second call from adding to the first total. Six numbers of up to
    // 65000 can pass what 16 bits hold, hence the wider sum.
    p.sample.sampleTotal = 0;
    con.seedRandom();
    for (std::string& text : p.sample.sampleSizeText) {
        const uint16_t n = con.randomBelow(65000);
        p.sample.sampleTotal += n;
        text = std::to_string(n);
    }
}

// Reads the sizes and total from p.sample without making them, so sampleSizes must have run first;
// before that the texts are empty and the total is 0.
void drawSampleScreen(Program& p) {
    Console& con = p.console;
    const Settings& s = p.settings;
    con.setBackColor(black);

    con.setTextColor(s.borderColor);
    con.moveTo(6, 6);
    con.putText(ruleLine(teeDown));
    for (int16_t y = 7; y <= 9; ++y) {
        con.moveTo(40, y);
        con.putChar(vertical);
    }
    con.moveTo(6, 10);
    con.putText(ruleLine(teeUp));

    // Randomising in the same pass draws from this seed.
    con.seedRandom();

    for (int i = 0; i < 6; ++i) {
        // The first three lines go left of the divider, the rest right of it: i = 4 gives column
        // 49 and row 7 + 1 = 8.
        con.moveTo(i < 3 ? 13 : 49, int16_t(7 + i % 3));
        con.setTextColor(s.sizeColor);
        con.putText(p.sample.sampleSizeText[size_t(i)], 10);
        putColored(con, s.dateColor, " 01-01-80 ");
        putColored(con, s.timeColor, "12:00a");
    }

    con.moveTo(24, 11);
    putColored(con, s.highlightColor, "0");
    putColored(con, s.normalColor, " Directories, And ");
    putColored(con, s.highlightColor, "0");
    putColored(con, s.normalColor, " Files Listed,");

    // 30 is the length of the two fixed pieces; halves go up.
    const std::string total = formatThousands(p.sample.sampleTotal);
    // The separators count towards the length, so the total is formatted first. "123,456" has 7
    // characters: 80 - 37 = 43, and half of it rounds up to column 22.
    con.moveTo(int16_t(roundHalfAway(80 - (30 + int(total.size())), 2)), 12);
    putColored(con, s.normalColor, "Consuming ");
    putColored(con, s.highlightColor, total);
    putColored(con, s.normalColor, " Bytes Of Disk Space");

    con.moveTo(12, 13);
    putColored(con, s.highlightColor, "55,324,436");
    putColored(con, s.normalColor, " Bytes Free On Drive ");
    putColored(con, s.highlightColor, "C:");
    putColored(con, s.borderColor, " (");
    putColored(con, s.normalColor, "Volume Label: ");
    putColored(con, s.highlightColor, "TARNWICK");
    putColored(con, s.borderColor, ")");

    con.setTextColor(s.pauseColor);
    con.moveTo(1, 14);
    writeCentered(con, "<Press Any Key To Continue, <ESC> To Abort>");
}

}  // namespace doduv
