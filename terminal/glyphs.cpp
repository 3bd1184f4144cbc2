#include "terminal/glyphs.h"

namespace doduv {

namespace {
// Close ASCII for 128-255, sixteen to a row; the line-drawing rows get '+', '-' and '|'.
constexpr char upperAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBrpSsmtFTOd8fen"
    "=+><||/=o..vn2# ";
// Indexed by the byte itself, 0-31. Byte 0 gives a space, so glyphTable counts it as blank, like
// 32.
constexpr char lowAscii[33] = " @@hdcs*#o#MFdd*><|!PS_|^v><L-^v";
}  // namespace

// Byte 196, for example, gives 'q' and, from upperAscii[68], '-'.
NarrowGlyph narrowGlyph(uint8_t b) {
    char ascii;
    if (b >= 32 && b < 127)
        ascii = char(b);
    else if (b < 32)
        ascii = lowAscii[b];
    else if (b == 127)
        ascii = '^';
    else
        ascii = upperAscii[b - 128];
    char acs = 0;
    // clang-format off
    switch (b) {
        case 176: case 177: case 178: acs = 'a'; break;               // shades: checker board
        case 219: case 220: case 221: case 222: case 223: case 254: acs = '0'; break;  // blocks
        // The VT100 set has single lines only, so double and mixed ones share the single line's
        // letter, here and in the corners and junctions below.
        case 179: case 186: acs = 'x'; break;
        case 196: case 205: acs = 'q'; break;
        case 218: case 201: case 213: case 214: acs = 'l'; break;
        case 191: case 187: case 184: case 183: acs = 'k'; break;
        case 192: case 200: case 212: case 211: acs = 'm'; break;
        case 217: case 188: case 190: case 189: acs = 'j'; break;
        case 195: case 204: case 198: case 199: acs = 't'; break;
        case 180: case 185: case 181: case 182: acs = 'u'; break;
        case 193: case 202: case 207: case 208: acs = 'v'; break;
        case 194: case 203: case 209: case 210: acs = 'w'; break;
        case 197: case 206: case 216: case 215: acs = 'n'; break;
        case 248: acs = 'f'; break;  // °
        case 241: acs = 'g'; break;  // ±
        case 243: acs = 'y'; break;  // ≤
        case 242: acs = 'z'; break;  // ≥
        case 227: acs = '{'; break;  // π
        case 156: acs = '}'; break;  // £
        case 250: case 249: case 7: acs = '~'; break;  // bullets
        case 4: acs = '`'; break;    // diamond
        case 16: case 26: acs = '+'; break;  // ► →
        case 17: case 27: acs = ','; break;  // ◄ ←
        case 24: case 30: acs = '-'; break;
        case 25: case 31: acs = '.'; break;
        default: break;
    }
    // clang-format on
    return {acs, ascii};
}

}  // namespace doduv
