// Pen changes: from the pen the terminal has to the one a cell needs, the shorter of an
// incremental and a reset SGR sequence, or terminfo's own strings where they cannot merge.
#include "terminal/screen_writer_pen.h"

#include <algorithm>
#include <utility>

namespace doduv {

namespace {

constexpr TermLook plainPen{0, -1, -1, 0};

// The parameters of an "ESC [ params m" string, or false when it is something else.
bool csiParams(const std::string& s, std::string& params) {
    if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return false;
    params = s.substr(2, s.size() - 3);
    return !params.empty() && params.find_first_not_of("0123456789;") == std::string::npos;
}

void eraseAll(std::string& s, const std::string& part) {
    if (part.empty()) return;
    for (size_t at; (at = s.find(part)) != std::string::npos;) s.erase(at, part.size());
}

TermLook penOf(uint32_t word) { return std::bit_cast<TermLook>(word); }

}  // namespace

ScreenPen::ScreenPen(const TerminalCaps& caps, int colors, bool usesAcs) : caps_(caps), usesAcs_(usesAcs) {
    // One sequence per pen change is possible when every string involved is ESC [ ... m.
    std::string reset = caps_.attrsOff;
    eraseAll(reset, caps_.exitAcs);
    eraseAll(reset, "\x1b(B");
    merged_ = reset == "\x1b[m" || reset == "\x1b[0m";
    const std::pair<const std::string*, std::string*> attrs[] = {
        {&caps_.bold, &boldParam_}, {&caps_.blink, &blinkParam_}, {&caps_.reverse, &reverseParam_}};
    for (auto [cap, param] : attrs)
        if (!cap->empty() && !csiParams(*cap, *param)) merged_ = false;
    for (int c = 0; c < std::min(colors, 16) && !caps_.makeColor; ++c)
        if (!csiParams(caps_.foreground[size_t(c)], fgParam_[size_t(c)]) ||
            !csiParams(caps_.background[size_t(c)], bgParam_[size_t(c)]))
            merged_ = false;
}

const std::string& ScreenPen::colorString(int8_t color, bool foreground) const {
    const std::string& given = (foreground ? caps_.foreground : caps_.background)[size_t(color)];
    if (!caps_.makeColor) return given;
    std::string& made = (foreground ? fgString_ : bgString_)[size_t(color)];
    if (made.empty()) made = caps_.makeColor(color, foreground);
    return made;
}

const std::string& ScreenPen::colorParam(int8_t color, bool foreground) const {
    static const std::string defaultFg = "39", defaultBg = "49";
    if (color < 0) return foreground ? defaultFg : defaultBg;
    std::string& param = (foreground ? fgParam_ : bgParam_)[size_t(color)];
    if (param.empty() && caps_.makeColor) csiParams(colorString(color, foreground), param);
    return param;
}

// Appends a parameter to an "ESC [" sequence being built, after a ';' unless it is the first.
void ScreenPen::addParam(std::string& sequence, const std::string& param) {
    if (sequence.back() != '[') sequence += ';';
    sequence += param;
}

void ScreenPen::addFlags(std::string& sequence, uint8_t flags) const {
    if ((flags & TermLook::boldFlag) && !boldParam_.empty()) addParam(sequence, boldParam_);
    if ((flags & TermLook::blinkFlag) && !blinkParam_.empty()) addParam(sequence, blinkParam_);
    if ((flags & TermLook::reverseFlag) && !reverseParam_.empty()) addParam(sequence, reverseParam_);
}

// From a reset ("ESC [ 0 ; ... m", or "ESC [ m" alone), or from the pen as it is when it
// has no flag the new one lacks; the shorter, the incremental one on a tie.
std::string ScreenPen::mergedChange(const TermLook& want) const {
    std::string best = "\x1b[0";
    addFlags(best, want.flags);
    if (want.fg >= 0) addParam(best, colorParam(want.fg, true));
    if (want.bg >= 0) addParam(best, colorParam(want.bg, false));
    best = best.size() == 3 ? std::string("\x1b[m") : best + 'm';
    const TermLook from = penOf(pen_);
    if (known_ && (from.flags & ~want.flags) == 0) {
        std::string inc = "\x1b[";
        addFlags(inc, uint8_t(want.flags & ~from.flags));
        if (want.fg != from.fg) addParam(inc, colorParam(want.fg, true));
        if (want.bg != from.bg) addParam(inc, colorParam(want.bg, false));
        inc = inc.size() == 2 ? std::string() : inc + 'm';
        if (inc.size() <= best.size()) best = std::move(inc);
    }
    return best;
}

std::string ScreenPen::stringsChange(const TermLook& want) const {
    std::string s;
    TermLook now = penOf(pen_);
    bool colorsKnown = known_;
    if (!known_ || (now.flags & ~want.flags) != 0) {
        s += caps_.attrsOff;
        now = plainPen;
        colorsKnown = false;  // sgr0 need not reset colours
    }
    if ((want.flags & TermLook::boldFlag) && !(now.flags & TermLook::boldFlag)) s += caps_.bold;
    if ((want.flags & TermLook::blinkFlag) && !(now.flags & TermLook::blinkFlag)) s += caps_.blink;
    if ((want.flags & TermLook::reverseFlag) && !(now.flags & TermLook::reverseFlag)) s += caps_.reverse;
    if (want.fg >= 0 && (!colorsKnown || now.fg != want.fg)) s += colorString(want.fg, true);
    if (want.bg >= 0 && (!colorsKnown || now.bg != want.bg)) s += colorString(want.bg, false);
    return s;
}

const ScreenPen::Change& ScreenPen::change(const TermLook& want) {
    // An unknown pen is a key of its own: its change starts from a reset.
    const uint64_t key = (uint64_t(known_ ? pen_ : ~uint32_t(0)) << 32) | want.penWord();
    Change& c = changes_[size_t((key * 0x9E3779B97F4A7C15u) >> 57)];
    if (c.key != key) {
        c.key = key;
        c.bytes = merged_ ? mergedChange(want) : stringsChange(want);
        c.resetsCharset =
            !merged_ && usesAcs_ && !caps_.attrsOff.empty() && c.bytes.find(caps_.attrsOff) != std::string::npos;
    }
    return c;
}

void ScreenPen::set(const TermLook& want, std::string& out) {
    if (fits(want)) return;
    const Change& c = change(want);
    if (c.resetsCharset) charset_ = -1;
    out += c.bytes;
    pen_ = want.penWord();
    known_ = true;
}

void ScreenPen::setCharset(bool acs, std::string& out) {
    if (charset_ == int(acs)) return;
    out += acs ? caps_.enterAcs : caps_.exitAcs;
    charset_ = int(acs);
}

void ScreenPen::forget() {
    known_ = false;
    charset_ = usesAcs_ ? -1 : 0;
}

void ScreenPen::leavePlain(std::string& out) {
    if (charset_ == 1) setCharset(false, out);
    if (known_ && penOf(pen_).flags != 0) {
        out += merged_ ? std::string("\x1b[m") : caps_.attrsOff;
        pen_ = plainPen.word();
        known_ = merged_;  // sgr0 need not reset colours
        if (!merged_ && usesAcs_) charset_ = -1;
    }
}

void ScreenPen::leaveDefault(std::string& out) {
    if (!known_ || pen_ != plainPen.word()) {
        out += merged_ ? std::string("\x1b[m") : caps_.attrsOff;
        pen_ = plainPen.word();
        known_ = true;
        if (!merged_ && usesAcs_) charset_ = -1;
    }
    if (usesAcs_ && charset_ != 0) setCharset(false, out);
}

}  // namespace doduv
