#include "base/report_escaping.h"

#include <cstdint>
#include <optional>

#include "base/utf8.h"

namespace doduv {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Characters a terminal or a reader obeys rather than shows: the bidirectional
// formatting characters, which reorder what follows, and the line and paragraph separators.
bool reordersOrBreaks(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029;
}

// One character of text, from its start: a well-formed UTF-8 character shown as itself
// (length its bytes), or one byte (length 1) that is ASCII or gets an escape.
struct Piece {
    size_t length;
    std::string shown;
};

Piece nextPiece(std::string_view text, bool quoteEscapes) {
    const auto c = uint8_t(text[0]);
    if (c >= 0x80) {
        size_t n = 0;
        const std::optional<char32_t> u = decodeUtf8(text, n);
        // The C1 controls (U+0080-U+009F) are obeyed by some terminals: their bytes get escapes.
        if (u && *u >= 0xA0 && !reordersOrBreaks(*u)) return {n, std::string(text.substr(0, n))};
        if (u && *u >= 0xA0) {
            std::string shown = "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) shown += hexDigits[(*u >> shift) & 0xF];
            return {n, shown};
        }
    }
    switch (c) {
        case '\n': return {1, "\\n"};
        case '\r': return {1, "\\r"};
        case '\t': return {1, "\\t"};
        default: break;
    }
    if (c < 0x20 || c >= 0x7f) return {1, std::string{'\\', 'x', hexDigits[c >> 4], hexDigits[c & 15]}};
    if (quoteEscapes && (c == '"' || c == '\\')) return {1, std::string{'\\', char(c)}};
    return {1, std::string(1, char(c))};
}

}  // namespace

std::string escapedForReport(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const Piece p = nextPiece(text.substr(i), false);
        out += p.shown;
        i += p.length;
    }
    return out;
}

std::string quotedForReport(std::string_view value) {
    std::string out = "\"";
    size_t i = 0;
    for (size_t characters = 0; i < value.size() && characters < reportValueMax; ++characters) {
        const Piece p = nextPiece(value.substr(i), true);
        out += p.shown;
        i += p.length;
    }
    out += '"';
    if (i < value.size()) out += "...";
    return out;
}

}  // namespace doduv
