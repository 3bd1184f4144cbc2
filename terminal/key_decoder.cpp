#include "terminal/key_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <utility>

#include "base/pc_keys.h"
#include "base/utf8.h"
#include "terminal/glyphs.h"

namespace doduv {

namespace {

constexpr size_t maxSequence = 32;
// A terminal's report may run longer than any key: xterm's device attributes take 34
// bytes after the Escape (ESC [ ? 64 ; 1 ; 2 ; ... c), and one cut short would be typed.
constexpr size_t maxReport = 256;

// Whether what followed an Escape is so far a CSI's parameters and intermediates.
bool csiSoFar(std::string_view s) {
    if (s.empty() || s[0] != '[') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] < 0x20 || s[i] > 0x3F) return false;
    return true;
}

// VT220-style ESC [ n ~ numbers.
std::optional<uint8_t> tildeKey(int n) {
    // clang-format off
    switch (n) {
        case 1: case 7: return scan::home;
        case 2: return scan::ins;
        case 3: return scan::del;
        case 4: case 8: return scan::end;
        case 5: return scan::pgUp;
        case 6: return scan::pgDn;
        case 11: case 12: case 13: case 14: case 15: return uint8_t(scan::f1 + (n - 11));
        case 17: case 18: case 19: case 20: case 21: return uint8_t(scan::f1 + 5 + (n - 17));
        default: return std::nullopt;
    }
    // clang-format on
}

// Final letters of CSI and SS3 cursor and function keys.
std::optional<uint8_t> letterKey(char c) {
    switch (c) {
        case 'A': return scan::up;
        case 'B': return scan::down;
        case 'C': return scan::right;
        case 'D': return scan::left;
        case 'H': return scan::home;
        case 'F': return scan::end;
        case 'P': return scan::f1;
        case 'Q': return uint8_t(scan::f1 + 1);
        case 'R': return uint8_t(scan::f1 + 2);
        case 'S': return uint8_t(scan::f1 + 3);
        default: return std::nullopt;
    }
}

// The keypad in application mode: ESC O p..y are the digits, and so on.
std::optional<std::string> keypadKey(char c) {
    if (c >= 'p' && c <= 'y') return std::string(1, char('0' + (c - 'p')));
    switch (c) {
        case 'M': return std::string(1, '\r');
        case 'j': return std::string("*");
        case 'k': return std::string("+");
        case 'l': return std::string(",");
        case 'm': return std::string("-");
        case 'n': return std::string(".");
        case 'o': return std::string("/");
        case 'X': return std::string("=");
        default: return std::nullopt;
    }
}

}  // namespace

EscapeResult decodeEscape(std::string_view s) {
    if (s.empty()) return {EscapeMatch::incomplete, {}, 0};
    if (s[0] == 'O') {  // SS3
        if (s.size() < 2) return {EscapeMatch::incomplete, {}, 0};
        // Some terminals put a modifier digit between: ESC O 5 A.
        size_t i = 1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == s.size()) return {EscapeMatch::incomplete, {}, 0};
        // No SS3 sequence ends so (an Enter, an Escape): that byte is a key of its own, and
        // the O before it was typed too.
        if (s[i] < 0x40 || s[i] > 0x7E) return {EscapeMatch::none, {}, 0};
        if (auto k = letterKey(s[i])) return {EscapeMatch::key, extendedKey(*k), i + 1};
        if (i == 1)
            if (auto k = keypadKey(s[i])) return {EscapeMatch::key, *k, 2};
        return {EscapeMatch::none, {}, i + 1};
    }
    if (s[0] != '[') return {EscapeMatch::none, {}, 0};
    if (s.size() < 2) return {EscapeMatch::incomplete, {}, 0};
    // X10 mouse: three raw bytes after ESC [ M, whatever their values.
    if (s[1] == 'M') {
        if (s.size() < 5) return {EscapeMatch::incomplete, {}, 0};
        if (auto r = x10Report(s.substr(2, 3))) return {EscapeMatch::mouse, {}, 5, *r};
        return {EscapeMatch::none, {}, 5};
    }
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (s[1] == '[') {
        if (s.size() < 3) return {EscapeMatch::incomplete, {}, 0};
        if (s[2] >= 'A' && s[2] <= 'E') return {EscapeMatch::key, extendedKey(uint8_t(scan::f1 + (s[2] - 'A'))), 3};
        return {EscapeMatch::none, {}, 3};
    }
    // CSI parameter bytes (0x30-0x3F), intermediate bytes (0x20-0x2F), then one final byte:
    // a report such as ESC [ ? 1 ; 2 c is swallowed whole, never typed as keys.
    size_t i = 1;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    const size_t paramsEnd = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i == s.size()) return {EscapeMatch::incomplete, {}, 0};
    const char final = s[i];
    if (final < 0x40 || final > 0x7E) return {EscapeMatch::none, {}, i};
    if (s[1] == '<') {  // SGR mouse
        if (auto r = sgrReport(s.substr(2, paramsEnd - 2), final)) return {EscapeMatch::mouse, {}, i + 1, *r};
        return {EscapeMatch::none, {}, i + 1};
    }
    // Only plain digit parameters (and ';' modifiers) name a key; ESC [ ? 5 ~ is no Del.
    bool plain = paramsEnd == i;
    for (size_t j = 1; j < paramsEnd; ++j) plain = plain && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';');
    if (!plain) return {EscapeMatch::none, {}, i + 1};
    if (final == '~') {
        int n = 0;
        for (size_t j = 1; j < i && s[j] != ';'; ++j) n = std::min(n * 10 + (s[j] - '0'), 1000);
        if (auto k = tildeKey(n)) return {EscapeMatch::key, extendedKey(*k), i + 1};
        return {EscapeMatch::none, {}, i + 1};
    }
    if (auto k = letterKey(final)) return {EscapeMatch::key, extendedKey(*k), i + 1};
    if (final == 'G') return {EscapeMatch::key, std::string("5"), i + 1};  // keypad centre
    return {EscapeMatch::none, {}, i + 1};
}

std::string decodeChar(char32_t c) {
    // clang-format off
    switch (c) {
        case '\r': case '\n': return std::string(1, char(13));
        case 127: case 8: return std::string(1, char(8));
        default: break;
    }
    // clang-format on
    // Ctrl-@ is the PC's extended key 3: a lone 0 would swallow the next key as a scan code.
    if (c == 0) return extendedKey(3);
    if (c < 32) return std::string(1, char(c));  // Ctrl-C is 3 and Ctrl-Z 26, as on the PC
    if (auto b = unicodeToCp437(c)) return std::string(1, char(*b));
    return {};
}

int escapeDelayFrom(const char* escDelay) {
    if (escDelay == nullptr || *escDelay == 0 || std::strlen(escDelay) > 5) return defaultEscDelayMs;
    int ms = 0;
    for (const char* p = escDelay; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return defaultEscDelayMs;
        ms = ms * 10 + (*p - '0');
    }
    return ms <= maxEscDelayMs ? ms : defaultEscDelayMs;
}

void KeyDecoder::dropPartialChar() {
    utf8_.reset();
    localeBytes_.clear();
}

// Strict UTF-8 (base/utf8): no sequence of several bytes can stand for an ASCII key.
std::optional<char32_t> KeyDecoder::utf8Char(uint8_t b) {
    const Utf8Step step = utf8_.feed(b);
    if (step.kind == Utf8Step::Kind::character) return step.character;
    return std::nullopt;
}

std::optional<char32_t> KeyDecoder::localeChar(uint8_t b) {
    if (localeBytes_.empty() && b < 0x80) return char32_t(b);
    localeBytes_ += char(b);
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, localeBytes_.data(), localeBytes_.size(), &state);
    if (n == size_t(-2) && localeBytes_.size() < MB_LEN_MAX) return std::nullopt;
    const bool alone = localeBytes_.size() == 1;
    localeBytes_.clear();
    if (n != size_t(-1) && n != size_t(-2)) return char32_t(wc);
    // Not a character: dropped, and the byte that showed it tried on its own.
    return alone ? std::nullopt : localeChar(b);
}

KeyDecoder::KeyDecoder(TextEncoding encoding, KeyStrings keys, MouseReports reports)
    : encoding_(encoding), keys_(std::move(keys)), reports_(reports) {
    // The terminal entry hands them over sorted already.
    if (!std::is_sorted(keys_.begin(), keys_.end())) std::sort(keys_.begin(), keys_.end());
}

bool KeyDecoder::inReport() const {
    return reports_ == MouseReports::asked && inEscape_ && pending_.size() >= 2 && pending_[0] == '[' &&
           (pending_[1] == 'M' || pending_[1] == '<');
}

// Nothing comes between the bytes of one report, so a byte that cannot be one of them shows
// the report was cut short, and is whatever came next (an Escape, the next report, a key).
std::string KeyDecoder::reportByte(uint8_t b) {
    if (pending_[1] == 'M') {
        if (!x10ReportByte(pending_.size() - 2, b)) {
            endReport(false);
            return feedByte(b);
        }
        pending_ += char(b);
        if (pending_.size() == 5) endReport(true);
        return {};
    }
    // SGR: parameter and intermediate bytes up to a final byte, as in any CSI.
    if (b >= 0x20 && b <= 0x3F) {
        if (pending_.size() < maxReport)
            pending_ += char(b);
        else
            reportTooLong_ = true;
        return {};
    }
    if (b >= 0x40 && b <= 0x7E) {
        pending_ += char(b);
        endReport(!reportTooLong_);
        return {};
    }
    endReport(false);
    return feedByte(b);
}

// Whole: the report it is, if it is one; never keys either way.
void KeyDecoder::endReport(bool whole) {
    if (whole)
        if (const EscapeResult r = decodeEscape(pending_); r.match == EscapeMatch::mouse) mouse_ = r.mouse;
    inEscape_ = reportTooLong_ = false;
    pending_.clear();
}

std::string KeyDecoder::feedByte(uint8_t b) {
    if (inReport()) return reportByte(b);
    std::string out;
    // An X10 mouse report's bytes are raw values, never characters.
    if (inX10Report()) {
        pending_ += char(b);
        return resolve(false);
    }
    if (inEscape_) {
        if (b < 0x80) return feedChar(b);
        out = flushEscape();  // no sequence holds such a byte: the Escape was a key of its own
    }
    if (b == 27) {
        dropPartialChar();
        return out + feedChar(b);
    }
    const std::optional<char32_t> c = encoding_ == TextEncoding::utf8 ? utf8Char(b) : localeChar(b);
    return c ? out + feedChar(*c) : out;
}

std::string KeyDecoder::feedChar(char32_t c) {
    if (!inEscape_) {
        if (c == 27) {
            inEscape_ = true;
            escapeFromEarlierRead_ = false;
            pending_.clear();
            return {};
        }
        return decodeChar(c);
    }
    if (inReport()) {
        if (c < 0x80) return reportByte(uint8_t(c));
        endReport(false);
        return decodeChar(c);
    }
    if (c > 0x7F) {
        // No sequence holds such a character: the Escape was a key of its own.
        std::string out = flushEscape();
        return out + decodeChar(c);
    }
    pending_ += char(c);
    // A report begun waits for its end, whatever key strings the entry has.
    if (inReport()) return {};
    // No key sequence is this long: stop waiting for the end of one.
    return resolve(pending_.size() > (csiSoFar(pending_) ? maxReport : maxSequence));
}

// The terminal's own key strings first: exactly one, and no longer one it could still
// become, is that key; the start of one waits for the rest until the escape delay ends.
std::optional<EscapeResult> KeyDecoder::matchKeyString(bool final) const {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), pending_,
                               [](const auto& k, const std::string& p) { return k.first < p; });
    const bool exact = it != keys_.end() && it->first == pending_;
    const auto next = exact ? std::next(it) : it;
    const bool longer = next != keys_.end() && next->first.compare(0, pending_.size(), pending_) == 0;
    if (exact && (!longer || final)) return EscapeResult{EscapeMatch::key, it->second, pending_.size()};
    if (longer && !final) return EscapeResult{EscapeMatch::incomplete, {}, 0};
    return std::nullopt;
}

std::string KeyDecoder::resolve(bool final) {
    const std::optional<EscapeResult> own = matchKeyString(final);
    const EscapeResult r = own ? *own : decodeEscape(pending_);
    if (r.match == EscapeMatch::incomplete && !final) return {};
    std::string out, rest;
    if (r.match == EscapeMatch::key || r.match == EscapeMatch::mouse) {
        out = r.keyBytes;
        if (r.match == EscapeMatch::mouse) mouse_ = r.mouse;
        rest = pending_.substr(r.used);
    } else if (r.match == EscapeMatch::none && r.used > 0) {
        // A sequence this program has no key for: swallowed rather than delivered as garbage.
        rest = pending_.substr(r.used);
    } else if (const uint8_t alt = altScanCode(pending_[0]);
               alt != 0 && !escapeFromEarlierRead_ && (r.match == EscapeMatch::none || pending_.size() == 1)) {
        // Alt and the key: no sequence begins so; or ESC O, whose sequence never came.
        out = extendedKey(alt);
        rest = pending_.substr(1);
    } else {
        // Escape followed by an ordinary key, or a sequence cut short: all plain keys.
        out = std::string(1, char(keyEscape));
        rest = pending_;
    }
    inEscape_ = false;
    pending_.clear();
    for (char ch : rest) out += feedChar(char32_t(uint8_t(ch)));
    return out;
}

std::string KeyDecoder::flushEscape() {
    if (!inEscape_ || inReport()) return {};
    if (pending_.empty()) {
        inEscape_ = false;
        return std::string(1, char(keyEscape));
    }
    return resolve(true);
}

std::string keyOfCapability(std::string_view name) {
    // A name of up to eight letters as one big-endian number, which orders as the name does;
    // 0 for a longer one, which no name below is.
    constexpr auto packed = [](std::string_view n) { return n.size() <= 8 ? leadingBytes(n) : 0; };
    // clang-format off
    // Every name with a meaning of its own, sorted, so that a hundred names or more per
    // terminal entry are each found in a few comparisons of numbers. Shifted keys with
    // names of their own act as the plain key, as on the PC; the keypad in application
    // mode gives what it is labelled with.
    struct Named { uint64_t name; uint8_t scan; char key; };
    static constexpr Named named[] = {
        {packed("kDC"), scan::del, 0}, {packed("kEND"), scan::end, 0}, {packed("kHOM"), scan::home, 0},
        {packed("kIC"), scan::ins, 0}, {packed("kLFT"), scan::left, 0}, {packed("kNXT"), scan::pgDn, 0},
        {packed("kPRV"), scan::pgUp, 0}, {packed("kRIT"), scan::right, 0},
        {packed("ka1"), 0, '7'}, {packed("ka2"), 0, '8'}, {packed("ka3"), 0, '9'}, {packed("kb1"), 0, '4'},
        {packed("kb2"), 0, '5'}, {packed("kb3"), 0, '6'}, {packed("kbs"), 0, char(keyBackspace)},
        {packed("kc1"), 0, '1'}, {packed("kc2"), 0, '2'}, {packed("kc3"), 0, '3'},
        {packed("kcub1"), scan::left, 0}, {packed("kcud1"), scan::down, 0}, {packed("kcuf1"), scan::right, 0},
        {packed("kcuu1"), scan::up, 0}, {packed("kdch1"), scan::del, 0}, {packed("kend"), scan::end, 0},
        {packed("kent"), 0, char(keyEnter)}, {packed("khome"), scan::home, 0}, {packed("kich1"), scan::ins, 0},
        {packed("kind"), scan::down, 0}, {packed("knp"), scan::pgDn, 0}, {packed("kpADD"), 0, '+'},
        {packed("kpCMA"), 0, ','}, {packed("kpDIV"), 0, '/'}, {packed("kpDOT"), 0, '.'},
        {packed("kpMUL"), 0, '*'}, {packed("kpSUB"), 0, '-'}, {packed("kpZRO"), 0, '0'},
        {packed("kpp"), scan::pgUp, 0}, {packed("kri"), scan::up, 0},
    };
    // So do keys with modifiers, named by the key and a digit 2-8: kUP5, kLFT3...
    static constexpr struct { std::string_view prefix; uint8_t scan; } modified[] = {
        {"kUP", scan::up}, {"kDN", scan::down}, {"kLFT", scan::left}, {"kRIT", scan::right},
        {"kHOM", scan::home}, {"kEND", scan::end}, {"kPRV", scan::pgUp}, {"kNXT", scan::pgDn},
        {"kIC", scan::ins}, {"kDC", scan::del},
    };
    // clang-format on
    static_assert(std::is_sorted(std::begin(named), std::end(named),
                                 [](const Named& a, const Named& b) { return a.name < b.name; }));
    // The function keys first: a third of an entry's key names or more are kf1 to kf63.
    if (name.size() >= 3 && name.starts_with("kf") && name.find_first_not_of("0123456789", 2) == std::string::npos) {
        int f = 0;
        for (const char d : name.substr(2)) f = std::min(f * 10 + (d - '0'), 1000);
        return f >= 1 && f <= 10 ? extendedKey(uint8_t(scan::f1 + f - 1)) : std::string();
    }
    if (const uint64_t p = packed(name); p != 0) {
        const auto* n = std::lower_bound(std::begin(named), std::end(named), p,
                                         [](const Named& k, uint64_t v) { return k.name < v; });
        if (n != std::end(named) && n->name == p) return n->key != 0 ? std::string(1, n->key) : extendedKey(n->scan);
    }
    const char last = name.empty() ? 0 : name.back();
    if (last >= '2' && last <= '8')
        for (const auto& m : modified)
            if (name.size() == m.prefix.size() + 1 && name.starts_with(m.prefix)) return extendedKey(m.scan);
    return {};
}

}  // namespace doduv
