#include "terminal/palette.h"

namespace doduv {

TerminalLook terminalLook(uint8_t attr, int colors) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    TerminalLook look;
    look.blink = (attr & 0x80) != 0;
    if (colors >= 16) {
        look.fg = ansiColor(fg);
        look.bg = ansiColor(bg);
    } else if (colors >= 8) {
        // Eight colours: the bright half of the palette is the dim one in bold.
        look.fg = ansiColor(fg & 7);
        look.bg = ansiColor(bg);
        look.bold = fg >= 8;
    } else {
        // What a monochrome adapter makes of it: bright is bold, and only a light grey
        // background shows as reverse video. Reversing every coloured background would
        // make the highlight bars (black on light grey) look like the windows under them.
        look.bold = fg >= 8;
        look.reverse = bg == 7;
        look.hidden = bg == 0 && fg == 0;
    }
    return look;
}

}  // namespace doduv
