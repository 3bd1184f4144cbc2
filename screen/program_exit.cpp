/*
 * Ends the program by throwing ProgramExit, which carries an exit code and a message to whatever
 * catches it. failWithCode and failInternal escape the text they are given, then hand over to
 * failProgram, which passes its message on as it is. The escaping keeps printable ASCII and the
 * UTF-8 that utf8Length accepts, and spells out other bytes.
 */
#include "screen/program_exit.h"

#include <cstdint>

namespace doduv {

void exitProgram(int code) { throw ProgramExit{code, {}}; }
void failProgram(int code, std::string message) { throw ProgramExit{code, std::move(message)}; }
void failWithCode(int code, const std::string& what) {
    failProgram(code, "doduv: " + escapedForReport(what) + " (error " + std::to_string(code) + ")");
}
void failInternal(const std::string& what) {
    failProgram(internalErrorExit, "doduv: internal error: " + escapedForReport(what));
}

namespace {

// The length of the UTF-8 sequence at the start of s, or 0 when it is not one. Overlong
// forms, surrogates and the C1 controls (which some terminals obey) count as not.
size_t utf8Length(std::string_view s) {
    const auto b = [&](size_t i) { return unsigned(uint8_t(s[i])); };
    const unsigned lead = b(0);
    // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only codes past
    // 0x10ffff.
    const size_t n = lead >= 0xf0 && lead <= 0xf4  ? 4
                     : lead >= 0xe0 && lead < 0xf0 ? 3
                     : lead >= 0xc2 && lead < 0xe0 ? 2
                                                   : 0;
    if (n == 0 || s.size() < n) return 0;
    // Keeps the lead's payload bits: n = 2 masks with 0x1f, n = 3 with 0x0f.
    unsigned code = lead & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (b(i) & 0x3f);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes c2 9b decode to 0x9b, which is not overlong but lies below 0xa0, so they are
    // refused.
    if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code < 0xa0) return 0;
    return n;
}

}  // namespace

std::string escapedForReport(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        const size_t n = c >= 0x80 ? utf8Length(text.substr(i)) : 0;
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += char(c);
        // Moves on by one byte only, so a valid character right after a broken sequence is still
        // recognised.
        ++i;
    }
    return out;
}

}  // namespace doduv
