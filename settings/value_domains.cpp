#include "settings/value_domains.h"

#include <algorithm>

#include "base/pc_text.h"

namespace doduv {

namespace {

constexpr int16_t blinkOffset = 16;
constexpr uint8_t lineFeed = 10;

// The keys the edit field acts on or ignores, so never stores. LF is one in a terminal,
// where it is what Ctrl-J sends and the field takes it for Enter.
struct KeyNotStored {
    uint8_t byte;
    std::string_view name, what;  // what the field does with it, after "which"
};
constexpr KeyNotStored keysNotStored[] = {
    {keyBackspace, "Backspace", "erases in the edit field"},
    {lineFeed, "LF, Ctrl-J", "acts as Enter in the edit field"},
    {keyEnter, "CR, Enter", "ends the edit field"},
    {endOfDataMark, "Ctrl-Z", "the edit field ignores, as VX's reading of the file stops there"},
    {keyEscape, "Escape", "cancels the edit field"},
};

constexpr const KeyNotStored* keyNotStored(uint8_t b) {
    for (const KeyNotStored& k : keysNotStored)
        if (k.byte == b) return &k;
    return nullptr;
}

// The field's own rule, with LF: the table leaves no key out and adds none.
constexpr bool keysNotStoredAreTheFieldsAndLf() {
    for (int b = 0; b < 256; ++b)
        if ((keyNotStored(uint8_t(b)) != nullptr) != (!fieldStoresKey(uint8_t(b)) || b == lineFeed)) return false;
    return true;
}
static_assert(keysNotStoredAreTheFieldsAndLf());

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string upperCased(std::string_view keys) {
    std::string out;
    for (char c : keys) out += char(upperCase(uint8_t(c)));
    return out;
}

// Why the text's first byte that no extension holds is refused; accepted when there is none.
Checked<> extensionBytes(std::string_view text) {
    for (const char c : text) {
        const auto b = uint8_t(c);
        const std::string byte = "holds byte " + std::to_string(b) + " (";
        if (const KeyNotStored* k = keyNotStored(b))
            return Refusal{byte + std::string(k->name) + "), which " + std::string(k->what)};
        if (upperCase(b) != b) return Refusal{byte + c + "), a small letter, which the edit field stores as a capital"};
    }
    return {};
}

}  // namespace

bool isScreenColor(int16_t c) { return c >= blue && c <= white; }

// Taking off 16 maps 17-31 onto 1-15, so 20 passes as 4, while 16 becomes 0 and is refused.
bool isExtColor(int16_t c) { return isScreenColor(c) || isScreenColor(int16_t(c - blinkOffset)); }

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

bool isExtensionByte(uint8_t b) { return !keyNotStored(b) && upperCase(b) == b; }

std::string storedExtension(std::string_view keys) {
    std::string text = upperCased(keys);
    padText(text, extStoredWidth, true);
    return text;
}

Checked<std::string> storeTypedExtension(std::string_view keys) {
    const std::string text = upperCased(keys);
    if (text.empty()) return Refusal{"is empty"};
    if (text.size() > size_t(extTypedMax)) return Refusal{"is longer than the 3 characters the edit field takes"};
    if (const Checked<> bytes = extensionBytes(text); !bytes) return Refusal{bytes.reason()};
    if (text == cancelMark) return Refusal{"is the edit field's cancel mark"};
    if (!isValidExtension(text)) return Refusal{"is only blanks"};
    return storedExtension(text);
}

Checked<> checkStoredExtension(std::string_view text) {
    // Checked as stored, not upper-cased again: a stored a-z was never typed. First, so that
    // a line end in a text is named even where it also leaves the text short.
    if (const Checked<> bytes = extensionBytes(text); !bytes) return bytes;
    if (text.size() != size_t(extStoredWidth))
        return Refusal{"has " + std::to_string(text.size()) + " characters, not 5"};
    if (text.substr(size_t(extTypedMax)).find_first_not_of(' ') != std::string_view::npos)
        return Refusal{"does not end in the blanks the editor adds to 3 typed characters"};
    if (const auto typed = storeTypedExtension(text.substr(0, size_t(extTypedMax))); !typed)
        return Refusal{typed.reason()};
    return {};
}

}  // namespace doduv
