/*
 * Tells which values an editing session could have produced, and turns typed extension bytes into
 * the text a record keeps. The colour, sort key and format tests are range or membership checks.
 * For extensions, storeTypedExtension upper-cases, tests and then pads; checkStoredExtension goes
 * backwards, testing the padded shape, cutting off the padding and handing the rest to
 * storeTypedExtension, so that both refuse the same texts.
 */
#include "settings/value_domains.h"

#include <algorithm>

#include "screen/line_field.h"

namespace doduv {

namespace {

constexpr int16_t blinkOffset = 16;
constexpr const char* untypeable = "holds a character the edit field cannot take";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string upperCased(std::string_view keys) {
    std::string out;
    for (char c : keys) out += char(Console::upperCase(uint8_t(c)));
    return out;
}

bool allExtensionBytes(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isExtensionByte(uint8_t(c)); });
}

}  // namespace

bool isScreenColor(int16_t c) { return c >= blue && c <= white; }

// Taking off 16 maps 17-31 onto 1-15, so 20 passes as 4, while 16 becomes 0 and is refused.
bool isExtColor(int16_t c) { return isScreenColor(c) || isScreenColor(int16_t(c - blinkOffset)); }

bool isSortKey(uint8_t c) { return sortKeyCycle.find(char(c)) != std::string_view::npos; }

bool isDirFormat(uint8_t c) { return dirFormatCycle.find(char(c)) != std::string_view::npos; }

const std::array<std::string_view, 16> colorNames = {
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "lightgrey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white",
};

// The whole name must match, and its index is the colour number: "DarkGray" becomes "darkgrey" and
// gives 8.
std::optional<int16_t> colorByName(std::string_view name) {
    std::string key;
    for (char c : name) key += lowerAscii(c);
    if (const size_t at = key.find("gray"); at != std::string::npos) key.replace(at, 4, "grey");
    const auto it = std::find(colorNames.begin(), colorNames.end(), key);
    if (it == colorNames.end()) return std::nullopt;
    return int16_t(it - colorNames.begin());
}

// Expects the text before padding, since only the blank texts of one to three characters are
// listed here.
bool isValidExtension(const std::string& text) {
    return !(text.empty() || text == " " || text == "  " || text == "   " || text == cancelMark);
}

bool isExtensionByte(uint8_t b) { return fieldStoresKey(b) && Console::upperCase(b) == b; }

std::string storedExtension(std::string_view keys) {
    std::string text = upperCased(keys);
    padText(text, extStoredWidth, true);
    return text;
}

Checked<std::string> storeTypedExtension(std::string_view keys) {
    const std::string text = upperCased(keys);
    if (text.empty()) return Refusal{"is empty"};
    if (text.size() > size_t(extTypedMax)) return Refusal{"is longer than the 3 characters the edit field takes"};
    if (!allExtensionBytes(text)) return Refusal{untypeable};
    if (text == cancelMark) return Refusal{"is the edit field's cancel mark"};
    // Empty text and the cancel mark have been refused above, so what isValidExtension still
    // refuses can only be blanks.
    if (!isValidExtension(text)) return Refusal{"is only blanks"};
    // The second upper-casing in storedExtension changes nothing, as each byte has just passed
    // isExtensionByte.
    return storedExtension(text);
}

Checked<> checkStoredExtension(std::string_view text) {
    if (text.size() != size_t(extStoredWidth))
        return Refusal{"has " + std::to_string(text.size()) + " characters, not 5"};
    // Needs the length check above: exactly two bytes are left here, so "TEXT " is refused for its
    // fourth.
    if (text.substr(size_t(extTypedMax)).find_first_not_of(' ') != std::string_view::npos)
        return Refusal{"does not end in the blanks the editor adds to 3 typed characters"};
    // Checked as stored, not upper-cased again: a stored a-z was never typed.
    if (!allExtensionBytes(text)) return Refusal{untypeable};
    // The typed part keeps its own blanks: "C    " is tried as "C  ".
    if (const auto typed = storeTypedExtension(text.substr(0, size_t(extTypedMax))); !typed)
        return Refusal{typed.reason()};
    return {};
}

}  // namespace doduv
