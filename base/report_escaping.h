// The one escaping every report's outside text goes through (a value, a name, a path,
// TERM), so that a report stays one line, reads in its own order and sends nothing raw
// to the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace doduv {

// The text with control bytes and bytes that are not UTF-8 written as escapes (\n, \x1b),
// and so are the characters that reorder or break a line (U+202E as \u202e).
std::string escapedForReport(std::string_view text);

// About this many characters of an outside value are quoted in a report; the rest is cut.
constexpr size_t reportValueMax = 60;
// The value in double quotes, escaped as above and with \" and \\ for the quote and the
// backslash; past reportValueMax characters it is cut, and "..." follows the closing quote.
std::string quotedForReport(std::string_view value);

}  // namespace doduv
