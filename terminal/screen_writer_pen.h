// The screen writer's pen: the colours, attributes and character set the terminal writes
// with now, and the bytes that change them. One merged SGR sequence per change where every
// string is ESC [ ... m, else terminfo's strings one after another; each change is made
// once per pair of pens and then taken from a cache.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "terminal/screen_writer_caps.h"

namespace doduv {

class ScreenPen {
   public:
    // usesAcs: some glyph is drawn from the line-drawing set.
    ScreenPen(const TerminalCaps& caps, int colors, bool usesAcs);

    bool fits(const TermLook& want) const { return known_ && pen_ == want.penWord(); }
    bool known() const { return known_; }
    uint32_t word() const { return pen_; }  // TermLook::penWord of the pen
    void set(const TermLook& want, std::string& out);
    // The character set: true the line-drawing one.
    bool charsetIs(bool acs) const { return charset_ == int(acs); }
    bool charsetNormal() const { return charset_ == 0; }
    bool charsetKnown() const { return charset_ >= 0; }
    void setCharset(bool acs, std::string& out);

    // After a clear: the pen is unknown, and so is the character set if one is switched.
    void forget();
    // No attribute and the normal character set, for whoever writes next (another
    // program, a signal handler).
    void leavePlain(std::string& out);
    // The terminal's own colours too, as for a line of plain text.
    void leaveDefault(std::string& out);

    // What a trial write may change, to be put back when the trial is not kept.
    struct State {
        uint32_t pen;
        bool known;
        int charset;
    };
    State state() const { return {pen_, known_, charset_}; }
    void restore(State s) { pen_ = s.pen, known_ = s.known, charset_ = s.charset; }

   private:
    struct Change {
        uint64_t key = ~uint64_t(0);
        std::string bytes;
        bool resetsCharset = false;  // sgr0 among them, which on some terminals selects the normal set
    };
    const Change& change(const TermLook& want);
    std::string mergedChange(const TermLook& want) const;
    std::string stringsChange(const TermLook& want) const;
    static void addParam(std::string& sequence, const std::string& param);
    void addFlags(std::string& sequence, uint8_t flags) const;
    const std::string& colorParam(int8_t color, bool foreground) const;
    const std::string& colorString(int8_t color, bool foreground) const;

    const TerminalCaps& caps_;
    bool usesAcs_;
    bool merged_ = false;  // every SGR string is ESC [ params m, so one change is one sequence
    std::string boldParam_, blinkParam_, reverseParam_;
    // Filled as colours are first used where the caps make them (makeColor), else at once.
    mutable std::array<std::string, 16> fgParam_, bgParam_, fgString_, bgString_;
    std::array<Change, 128> changes_;  // by a hash of the two pens; a clash only makes a change again

    uint32_t pen_ = 0;  // TermLook::penWord of what the terminal writes with
    bool known_ = false;
    int charset_ = -1;  // 0 normal, 1 line drawing, -1 unknown
};

}  // namespace doduv
