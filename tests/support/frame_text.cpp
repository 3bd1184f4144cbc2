/*
 * Turns a region of the cell buffer into text and compares it with a frame written in a test. The
 * glyph rows and the attribute rows walk the region in the same order, so row n of one describes
 * row n of the other. A match is decided on the two whole strings, and only a mismatch builds the
 * side-by-side report and looks for attributes the legend lacks.
 */
#include "support/frame_text.h"

#include <cstdio>
#include <set>

#include "base/code_page_437.h"
#include "base/utf8.h"

namespace doduv::test {

namespace {

// Cells lie row by row from index 0 while x and y count from 1, so (1,2) is index screenWidth. The
// coordinates must be on the screen.
const Cell& cellOf(const CellBuffer& cells, int x, int y) { return cells[size_t((y - 1) * screenWidth + (x - 1))]; }

// The views point into the text behind rows, which must outlive them. A final line feed adds no
// empty line: "a\nb\n" gives a and b.
std::vector<std::string_view> lines(std::string_view rows) {
    std::vector<std::string_view> out;
    while (!rows.empty()) {
        const size_t end = rows.find('\n');
        out.push_back(rows.substr(0, end));
        rows = end == std::string_view::npos ? std::string_view{} : rows.substr(end + 1);
    }
    return out;
}

// Found and expected side by side, '*' on the rows that differ.
std::string sideBySide(std::string_view found, std::string_view expected) {
    const std::vector<std::string_view> f = lines(found), e = lines(expected);
    std::string out = "  found | expected\n";
    for (size_t i = 0; i < std::max(f.size(), e.size()); ++i) {
        const std::string_view a = i < f.size() ? f[i] : "", b = i < e.size() ? e[i] : "";
        out += a == b ? "  " : "* ";
        out += std::string(a) + " | " + std::string(b) + "\n";
    }
    return out;
}

}  // namespace

std::string glyphRows(const CellBuffer& cells, Region r) {
    std::string out;
    for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) out += utf8Of(cp437ToUnicode[cellOf(cells, x, y).ch]);
        out += '\n';
    }
    return out;
}

std::string attributeRows(const CellBuffer& cells, Region r, const Legend& legend) {
    std::string out;
    for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
            // The search does not stop at a match, so the last entry wins when the legend lists an
            // attribute twice.
            char letter = '?';
            for (const auto& [l, a] : legend)
                if (a == cellOf(cells, x, y).attr) letter = l;
            out += letter;
        }
        out += '\n';
    }
    return out;
}

testing::AssertionResult showsFrame(const CellBuffer& cells, Region r, const Legend& legend, std::string_view glyphs,
                                    std::string_view attributes) {
    const std::string foundGlyphs = glyphRows(cells, r), foundAttributes = attributeRows(cells, r, legend);
    // The comparison is exact, so the expected text needs the line feed after its last row too.
    if (foundGlyphs == glyphs && foundAttributes == attributes) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the frame at (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ") differs\n";
    if (foundGlyphs != glyphs) failure << "glyphs:\n" << sideBySide(foundGlyphs, glyphs);
    if (foundAttributes != attributes) failure << "attributes:\n" << sideBySide(foundAttributes, attributes);
    std::set<int> unknown;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            bool known = false;
            for (const auto& entry : legend) known = known || entry.second == cellOf(cells, x, y).attr;
            if (!known) unknown.insert(cellOf(cells, x, y).attr);
        }
    for (int a : unknown) {
        char buf[64];
        // Bits 4 to 6 are the background and blinking is told apart: 0x1E prints fg 14, bg 1.
        std::snprintf(buf, sizeof buf, "attribute 0x%02X (fg %d, bg %d%s) has no letter\n", a, a & 0x0F, (a >> 4) & 7,
                      a & blinkBit ? ", blinking" : "");
        failure << buf;
    }
    return failure;
}

// Column 3 with "ab" gives 2 blanks, ab and 76 blanks. The text must end by column 80, or the
// unsigned count of trailing blanks wraps round.
std::string rowWith(int column, const std::string& text) {
    const std::string row = std::string(size_t(column - 1), ' ') + text;
    return row + std::string(80 - row.size(), ' ');
}

}  // namespace doduv::test
