// Terminal keys to PC key bytes: plain keys are one byte, extended keys 0 then the
// scan code; and the terminal's mouse reports, set apart from the keys. Pure: bytes in,
// key bytes and reports out, so it can be tested without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "terminal/mouse_report.h"

namespace doduv {

// What the bytes after an Escape mean, as far as they go.
enum class EscapeMatch { incomplete, key, mouse, none };
struct EscapeResult {
    EscapeMatch match;
    std::string keyBytes;  // for a key: the PC bytes it gives
    size_t used = 0;       // bytes after the Escape that belong to it
    MouseReport mouse{};   // for a mouse report
};
// Knows the CSI and SS3 forms of xterm, VT220, the Linux console and PuTTY, and xterm's
// mouse reports (SGR and X10).
EscapeResult decodeEscape(std::string_view afterEsc);

// The key strings of the terminal in use, each without its Escape, and the PC bytes it
// stands for (empty: a key to ignore), sorted or not. They are matched before the forms
// decodeEscape knows.
using KeyStrings = std::vector<std::pair<std::string, std::string>>;
// A string's first eight bytes as one big-endian number, NUL-padded: for strings without a
// NUL it orders them as their bytes do, so most comparisons of two are one.
constexpr uint64_t leadingBytes(std::string_view s) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (i < s.size() ? uint8_t(s[i]) : 0u);
    return v;
}
// The PC key bytes of a terminfo key capability (kcuu1, kf1, kUP5...): empty for a key
// with no PC equivalent.
std::string keyOfCapability(std::string_view name);

// A typed character: ASCII control keys as the PC gives them, others by code page 437.
std::string decodeChar(char32_t c);

// The milliseconds to wait after an Escape for the rest of a key sequence: ESCDELAY's
// value when it is a whole number from 0 to maxEscDelayMs, else defaultEscDelayMs.
constexpr int defaultEscDelayMs = 25, maxEscDelayMs = 10000;
int escapeDelayFrom(const char* escDelay);

// How typed bytes make characters: UTF-8, or the C library's multibyte conversion in
// the current locale (for any other character set).
enum class TextEncoding { utf8, locale };

// Whether the terminal was asked for mouse reports. Only then does a report once begun
// (ESC [ M, ESC [ <) wait for its end however late it comes: without that, ESC [ M is
// as likely to be keys.
enum class MouseReports { notAsked, asked };

// Turns a stream of input units into key bytes. An Escape waits for what follows
// until the caller says the escape delay has passed (flushEscape). An Escape and a letter
// or digit that came in one read are Alt and that key, as the PC gives it: 0 and the key's
// scan code; an Escape that a read ended on stays a key of its own. Bytes that make
// no character (invalid UTF-8, a lead byte cut short) are dropped, and the byte that
// showed it starts afresh, so the keys after a stray byte act as usual.
// With reports asked for, a report is read whole or dropped, never typed: the escape
// delay does not end it, and a byte no terminal sends at that place in it (for X10 a
// control, for SGR anything outside its sequence's bytes) drops it and starts afresh.
class KeyDecoder {
   public:
    explicit KeyDecoder(TextEncoding encoding = TextEncoding::utf8, KeyStrings keys = {},
                        MouseReports reports = MouseReports::notAsked);
    // A byte as the terminal sent it; returns the key bytes it completes.
    std::string feedByte(uint8_t b);
    // A whole character; returns the key bytes it completes.
    std::string feedChar(char32_t c);
    // The escape delay ran out: a lone Escape, and whatever followed it as plain keys. A
    // mouse report begun goes on waiting.
    std::string flushEscape();
    // The bytes of one read() have all been fed. Without calls to it, everything fed is
    // taken as one read.
    void endOfRead() {
        if (inEscape_ && pending_.empty()) escapeFromEarlierRead_ = true;
    }
    // Whether the wait for the next byte ends with the escape delay (flushEscape).
    bool escapeDelayRunning() const { return inEscape_ && !inReport(); }
    // An Escape with nothing after it yet.
    bool escapeAlone() const { return inEscape_ && pending_.empty(); }
    // The mouse report the last byte completed, once; the key bytes of that byte, if any,
    // came before it.
    std::optional<MouseReport> takeMouseReport() { return std::exchange(mouse_, std::nullopt); }

   private:
    std::string resolve(bool final);
    std::optional<EscapeResult> matchKeyString(bool final) const;
    bool inX10Report() const { return inEscape_ && pending_.size() >= 2 && pending_.compare(0, 2, "[M") == 0; }
    // A report begun while the terminal was asked for them: ESC [ M or ESC [ < so far.
    bool inReport() const;
    std::string reportByte(uint8_t b);
    void endReport(bool whole);
    std::optional<char32_t> utf8Char(uint8_t b);
    std::optional<char32_t> localeChar(uint8_t b);
    void dropPartialChar();

    TextEncoding encoding_;
    bool inEscape_ = false;
    // The Escape waiting came alone at the end of a read: what follows it is no Alt key.
    bool escapeFromEarlierRead_ = false;
    std::string pending_;
    // A character begun but not finished: in UTF-8, or the bytes handed to the C library.
    Utf8Decoder utf8_;
    std::string localeBytes_;
    KeyStrings keys_;  // sorted by sequence
    MouseReports reports_;
    bool reportTooLong_ = false;  // an SGR report's bytes beyond any report's length, dropped
    std::optional<MouseReport> mouse_;
};

}  // namespace doduv
