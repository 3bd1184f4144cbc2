#include "base/utf8.h"

#include <cstdint>

namespace doduv {

std::optional<char32_t> decodeUtf8(std::string_view s, size_t& length) {
    length = 0;
    if (s.empty()) return std::nullopt;
    const auto byte = [&](size_t i) { return char32_t(uint8_t(s[i])); };
    const char32_t lead = byte(0);
    const size_t n = lead < 0x80                    ? 1
                     : lead >= 0xC2 && lead < 0xE0  ? 2
                     : lead >= 0xE0 && lead < 0xF0  ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
    if (n == 0 || s.size() < n) return std::nullopt;
    char32_t c = n == 1 ? lead : lead & (0x7Fu >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    length = n;
    return c;
}

}  // namespace doduv
