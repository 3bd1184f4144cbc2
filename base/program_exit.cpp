#include "base/program_exit.h"

#include <cstdint>
#include <optional>

#include "base/utf8.h"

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

// The length of the UTF-8 character at the start of s, or 0 when there is none or it is
// one of the C1 controls, which some terminals obey.
size_t utf8Length(std::string_view s) {
    size_t n = 0;
    const std::optional<char32_t> c = decodeUtf8(s, n);
    return c && *c >= 0xA0 ? n : 0;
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
        ++i;
    }
    return out;
}

}  // namespace doduv
