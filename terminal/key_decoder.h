// Terminal keys to PC key bytes: plain keys are one byte, extended keys 0 then the
// scan code. Pure: bytes and ncurses key codes in, key bytes out, so it can be tested
// without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doduv {

// ncurses' numbers for its named keys; the backend checks them against curses.h.
namespace cursesKey {
constexpr int down = 0402, up = 0403, left = 0404, right = 0405, home = 0406, backspace = 0407, f0 = 0410, dc = 0512,
              ic = 0513, nPage = 0522, pPage = 0523, enter = 0527, a1 = 0534, a3 = 0535, b2 = 0536, c1 = 0537,
              c3 = 0540, end = 0550, resize = 0632, sf = 0520, sr = 0521, sDc = 0577, sEnd = 0602, sHome = 0607,
              sIc = 0610, sLeft = 0611, sNext = 0614, sPrevious = 0616, sRight = 0622;
}

// What the bytes after an Escape mean, as far as they go.
enum class EscapeMatch { incomplete, key, none };
struct EscapeResult {
    EscapeMatch match;
    std::string keyBytes;  // for a key: the PC bytes it gives
    size_t used = 0;       // bytes after the Escape that belong to it
};
// Knows the CSI and SS3 forms of xterm, VT220, the Linux console and PuTTY.
EscapeResult decodeEscape(std::string_view afterEsc);

// An ncurses key code (KEY_UP and so on, or beyond KEY_MAX with its terminfo name)
// as PC bytes; empty when the key has no PC equivalent and is to be ignored.
std::string decodeCursesKey(int code, std::string_view name);

// A typed character: ASCII control keys as the PC gives them, others by code page 437.
std::string decodeChar(char32_t c);

// The milliseconds to wait after an Escape for the rest of a key sequence: ESCDELAY's
// value when it is a whole number from 0 to maxEscDelayMs, else defaultEscDelayMs.
constexpr int defaultEscDelayMs = 25, maxEscDelayMs = 10000;
int escapeDelayFrom(const char* escDelay);

// How typed bytes make characters: UTF-8, or the C library's multibyte conversion in
// the current locale (for any other character set).
enum class TextEncoding { utf8, locale };

// Turns a stream of input units into key bytes. An Escape waits for what follows
// until the caller says the escape delay has passed (flushEscape). Bytes that make
// no character (invalid UTF-8, a lead byte cut short) are dropped, and the byte that
// showed it starts afresh, so the keys after a stray byte act as usual.
class KeyDecoder {
   public:
    explicit KeyDecoder(TextEncoding encoding = TextEncoding::utf8) : encoding_(encoding) {}
    // A byte as the terminal sent it; returns the key bytes it completes.
    std::string feedByte(uint8_t b);
    // A whole character; returns the key bytes it completes.
    std::string feedChar(char32_t c);
    std::string feedCursesKey(int code, std::string_view name);
    // The escape delay ran out: a lone Escape, and whatever followed it as plain keys.
    std::string flushEscape();
    bool waitingAfterEscape() const { return inEscape_; }
    // An Escape with nothing after it yet.
    bool escapeAlone() const { return inEscape_ && pending_.empty(); }

   private:
    std::string resolve(bool final);
    std::optional<char32_t> utf8Char(uint8_t b);
    std::optional<char32_t> localeChar(uint8_t b);
    void dropPartialChar();

    TextEncoding encoding_;
    bool inEscape_ = false;
    std::string pending_;
    // A character begun but not finished: UTF-8 bytes still to come and the value so far,
    // or the bytes handed to the C library.
    int utf8Left_ = 0;
    char32_t utf8Value_ = 0, utf8Min_ = 0;
    std::string localeBytes_;
};

}  // namespace doduv
