#include "settings/value_domains.h"

#include <algorithm>

#include "base/code_page_437.h"
#include "screen/line_field.h"

namespace doduv {

namespace {

constexpr int16_t blinkOffset = 16;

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

bool isExtColor(int16_t c) { return isScreenColor(c) || isScreenColor(int16_t(c - blinkOffset)); }

bool isSortKey(uint8_t c) { return sortKeyCycle.find(char(c)) != std::string_view::npos; }

bool isDirFormat(uint8_t c) { return dirFormatCycle.find(char(c)) != std::string_view::npos; }

const std::array<std::string_view, 16> colorNames = {
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "lightgrey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white",
};

std::optional<int16_t> colorByName(std::string_view name) {
    std::string key;
    for (char c : name) key += lowerAscii(c);
    if (const size_t at = key.find("gray"); at != std::string::npos) key.replace(at, 4, "grey");
    const auto it = std::find(colorNames.begin(), colorNames.end(), key);
    if (it == colorNames.end()) return std::nullopt;
    return int16_t(it - colorNames.begin());
}

bool isValidExtension(const std::string& text) {
    return !(text.empty() || text == " " || text == "  " || text == "   " || text == cancelMark);
}

bool isExtensionByte(uint8_t b) {
    if (b >= 'a' && b <= 'z') return false;
    if (b >= 32 && b < 127) return true;
    // A terminal sends characters, and the field gets a byte only for the ones that map back to it.
    return b >= 128 && unicodeToCp437(cp437ToUnicode[b]) == b;
}

ExtensionFault typedExtensionFault(std::string_view keys) {
    const std::string text = upperCased(keys);
    if (text.empty()) return ExtensionFault::empty;
    if (text.size() > size_t(extTypedMax)) return ExtensionFault::tooLong;
    if (!allExtensionBytes(text)) return ExtensionFault::untypeable;
    if (text == cancelMark) return ExtensionFault::cancelled;
    if (!isValidExtension(text)) return ExtensionFault::onlyBlanks;
    return ExtensionFault::none;
}

std::string storedExtension(std::string_view keys) {
    std::string text = upperCased(keys);
    padText(text, extStoredWidth, true);
    return text;
}

ExtensionFault storedExtensionFault(std::string_view text) {
    if (text.size() != size_t(extStoredWidth)) return ExtensionFault::wrongWidth;
    if (text.substr(size_t(extTypedMax)).find_first_not_of(' ') != std::string_view::npos)
        return ExtensionFault::notPadded;
    // Checked as stored, not upper-cased again: a stored a-z was never typed.
    if (!allExtensionBytes(text)) return ExtensionFault::untypeable;
    return typedExtensionFault(text.substr(0, size_t(extTypedMax)));
}

}  // namespace doduv
