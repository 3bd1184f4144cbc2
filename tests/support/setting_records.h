// Settings records whose values all lie where the editors can put them, chosen so that
// between them every field takes every value its editor can give it, every byte the
// extension edit field takes appears in some entry's text, and so does every extended
// key's NUL and scan code; and records of values no editor makes but a file can hold.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page_437.h"
#include "base/pc_keys.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "settings/value_domains.h"

namespace doduv::test {

// The picker's thirty colours in its own order: 1-15, then 17-31.
inline int16_t swatch(int i) { return int16_t(i % 30 < 15 ? 1 + i % 30 : 2 + i % 30); }

// The bytes of characters typed at a terminal, as they reach the edit field.
inline std::string typedAt(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) out += char(unicodeToCp437(c).value());
    return out;
}

// Stand-ins for "any 16-bit number", which has no values to cycle through: both ends, 0,
// -1, the new-file value and what 99999 reads as.
inline constexpr int16_t anyNumbers[] = {-32768, 32767, 0, -1, 7, -31073};

// The j-th value, cycling, of what the row's editor can give it. Entries are set whole.
inline void setToEditorValue(Settings& s, const SettingRow& r, int j) {
    switch (r.kind) {
        case SettingKind::number: numberIn(s, r) = anyNumbers[size_t(j) % std::size(anyNumbers)]; break;
        case SettingKind::screenColor: numberIn(s, r) = int16_t(1 + j % 15); break;
        case SettingKind::character: characterIn(s, r) = uint8_t(r.choices[size_t(j) % r.choices.size()]); break;
        case SettingKind::flag: flagIn(s, r) = j % 2 != 0; break;
        case SettingKind::extText:
        case SettingKind::extColor: break;
    }
}

// Thirty records between them give every field each value its editor can produce (each
// row's values cycle from another start); a thirty-first frees every other entry.
inline std::vector<Settings> recordsOfEveryValue() {
    const std::u32string_view typed[] = {U"EXE", U"c",   U"  a", U"A B", U"A",  U"é",   U"─│",    U"■",  U"\"",
                                         U"\\",  U"=",   U"~`{", U" Ç",  U"ÿ ", U"$",   U"\"\\x", U"#!", U"a=b",
                                         U"½¼",  U"<─>", U"''",  U"x y", U"00", U"...", U"░▒▓",   U"  ─"};
    std::vector<Settings> records;
    for (int k = 0; k <= 30; ++k) {
        Settings s;
        int i = 0;
        for (const SettingRow& r : settingRows) setToEditorValue(s, r, k + i++);
        s.entry(1).color = swatch(k);
        for (int n = 2; n <= 30; ++n)
            if (k < 30 || n % 2 == 0)
                s.entry(n) = {storedExtension(typedAt(typed[size_t(n + k) % std::size(typed)])), swatch(n + k)};
        records.push_back(s);
    }
    return records;
}

// Each byte the edit field takes, first of a two-character extension, 29 to a record.
inline std::vector<Settings> recordsOfEveryExtensionByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (isExtensionByte(uint8_t(b))) bytes += char(b);
    std::vector<Settings> records;
    for (size_t at = 0; at < bytes.size(); at += 29) {
        Settings s;
        for (int n = 2; n <= 30 && at + size_t(n - 2) < bytes.size(); ++n)
            s.entry(n) = {storedExtension(std::string(1, bytes[at + size_t(n - 2)]) + "Z"), swatch(n)};
        records.push_back(s);
    }
    return records;
}

// The scan codes the terminal gives after the NUL: Ctrl-@ (3), F1 to F10, and the
// editing and arrow keys.
inline std::vector<uint8_t> extendedScanCodes() {
    std::vector<uint8_t> codes = {3,         scan::home, scan::up,   scan::pgUp, scan::left, scan::right,
                                  scan::end, scan::down, scan::pgDn, scan::ins,  scan::del};
    for (uint8_t f = scan::f1; f <= scan::f10; ++f) codes.push_back(f);
    return codes;
}

// Each extended key typed into the edit field: as the first two characters, after one
// character, and as the third, where only its NUL fits and the field ends.
inline std::vector<Settings> recordsOfEveryExtendedKey() {
    std::vector<std::string> texts;
    for (uint8_t code : extendedScanCodes())
        for (const std::string& typed : {extendedKey(code), "A" + extendedKey(code), "AB" + extendedKey(code)})
            texts.push_back(storedExtension(typed.substr(0, size_t(extTypedMax))));
    std::vector<Settings> records;
    for (size_t at = 0; at < texts.size(); at += 29) {
        Settings s;
        for (int n = 2; n <= 30 && at + size_t(n - 2) < texts.size(); ++n)
            s.entry(n) = {texts[at + size_t(n - 2)], swatch(n)};
        records.push_back(s);
    }
    return records;
}

// Values a file can hold and no editor makes, between the records: colours outside 1-15
// (0, 16, 20, negative, what 99999 reads as), the character settings holding any byte
// (control bytes, a CR, a LF, Ctrl-Z, a blank, a quote, a small letter, 255), extensions
// in small letters, short of their blanks, all NULs, holding a LF or 255, entries with a
// text and no colour or a colour and no text, and entry 1 with colour 0.
inline std::vector<Settings> recordsOfValuesNoEditorMakes() {
    const int16_t colors[] = {0, 16, 20, -1, -31073, 32767, -32768, 255};
    const uint8_t characters[] = {0, 9, 10, 13, 26, ' ', '"', '\\', 'x', 'e', 255, 0x82};
    const std::string texts[] = {"exe  ", "ab", std::string(5, '\0'), "a\nb", "     ", "\xFF", "<DIR>", "  a", "Z"};
    const int16_t entryColors[] = {0, 7, 16, -5, 255, 32};
    std::vector<Settings> records;
    for (size_t k = 0; k < 6; ++k) {
        Settings s;
        size_t color = k, character = 2 * k;
        for (const SettingRow& r : settingRows) {
            if (r.kind == SettingKind::screenColor) numberIn(s, r) = colors[color++ % std::size(colors)];
            if (r.kind == SettingKind::character) characterIn(s, r) = characters[character++ % std::size(characters)];
        }
        s.entry(1).color = colors[k];
        for (int n = 2; n <= 30; ++n)
            s.entry(n) = {texts[size_t(n + int(k)) % std::size(texts)],
                          entryColors[size_t(n) % std::size(entryColors)]};
        s.entry(30) = {"", 9};  // a colour and no text
        records.push_back(s);
    }
    return records;
}

}  // namespace doduv::test
