// The values the editors can produce, by kind of setting (a character setting's are its
// row's choices). Loading takes whatever the file holds; these say which of those values
// a record would hold had every change come through a screen, and how a typed extension
// becomes the text the editor stores.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/checked.h"
#include "settings/settings.h"

namespace doduv {

bool isScreenColor(int16_t c);  // 1-15, the colour editor's wrap
bool isExtColor(int16_t c);     // 1-15 and 17-31 blinking: the picker's thirty swatches

// The palette's names, lower case, indexed by colour number.
extern const std::array<std::string_view, 16> colorNames;
// Any case; "gray" and "grey" alike.
std::optional<int16_t> colorByName(std::string_view name);

constexpr int16_t extTypedMax = 3;     // the edit field's length
constexpr int16_t extStoredWidth = 5;  // what padText makes of it

// No for what the filename colours editor will not store: the empty text, one to three
// blanks, and the cancel mark. Yes for every other text.
bool isValidExtension(const std::string& text);

// A byte an extension can hold as the edit field stores it in a terminal: any the field
// takes (fieldStoresKey: all but Enter, Escape, Backspace and Ctrl-Z) once upper-cased, so
// never a-z, and never LF, which a terminal sends for Ctrl-J and the field takes as Enter.
// Other control bytes are in, and so is the NUL an arrow or function key enters before
// its scan code. A refusal names the first byte outside and what the field does with it.
bool isExtensionByte(uint8_t b);

// What the editor stores for keys it accepts: upper-cased, blanks to 5 on the right.
std::string storedExtension(std::string_view keys);

// The text the editor stores for these key bytes typed into the edit field, or why it
// would store none.
Checked<std::string> storeTypedExtension(std::string_view keys);

// Whether a text is as the filename colours editor stores an edit, and why not.
Checked<> checkStoredExtension(std::string_view text);

}  // namespace doduv
