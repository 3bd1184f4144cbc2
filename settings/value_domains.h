// The values the editors can produce, field by field. Loading takes whatever the file
// holds; these say which of those values a record would hold had every change come
// through a screen, and how a typed extension becomes the text the editor stores.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace doduv {

// The default settings editor steps through these, in this order.
inline constexpr std::string_view sortKeyCycle = "NESDO";
inline constexpr std::string_view dirFormatCycle = "1236";

bool isScreenColor(int16_t c);  // 1-15, the colour editor's wrap
bool isExtColor(int16_t c);     // 1-15 and 17-31 blinking: the picker's thirty swatches
bool isSortKey(uint8_t c);
bool isDirFormat(uint8_t c);

// The palette's names, lower case, indexed by colour number.
extern const std::array<std::string_view, 16> colorNames;
// Any case; "gray" and "grey" alike.
std::optional<int16_t> colorByName(std::string_view name);

constexpr int16_t extTypedMax = 3;     // the edit field's length
constexpr int16_t extStoredWidth = 5;  // what padText makes of it

// No for what the filename colours editor will not store: the empty text, one to three
// blanks, and the cancel mark. Yes for every other text.
bool isValidExtension(const std::string& text);

// A byte the edit field can receive from a terminal: printable ASCII but a-z (the field
// upper-cases them), and the code page 437 characters above 127 that a terminal's
// characters map to. Never NUL or another control byte.
bool isExtensionByte(uint8_t b);

enum class ExtensionFault {
    none,
    empty,
    tooLong,     // typed: more than the field takes
    untypeable,  // a byte the field cannot take
    onlyBlanks,
    cancelled,   // the cancel mark, which the editor takes for Escape
    wrongWidth,  // stored: not 5 characters
    notPadded,   // stored: a character after the third
};

// Why the editor would not store these key bytes typed into the edit field, if it would not.
ExtensionFault typedExtensionFault(std::string_view keys);

// What the editor stores for keys it accepts: upper-cased, blanks to 5 on the right.
std::string storedExtension(std::string_view keys);

// Why a text is not as the filename colours editor stores an edit, if it is not.
ExtensionFault storedExtensionFault(std::string_view text);

}  // namespace doduv
