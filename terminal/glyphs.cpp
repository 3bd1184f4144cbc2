#include "terminal/glyphs.h"

#include <algorithm>

namespace doduv {

// 0 and 255 (a no-break space) show as blanks.
// clang-format off
const std::array<char32_t, 256> cp437ToUnicode = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};
// clang-format on

namespace {
// Close ASCII for 128-255, row by row as above; the line-drawing rows get '+', '-' and '|'.
constexpr char upperAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBrpSsmtFTOd8fen"
    "=+><||/=o..vn2# ";
constexpr char lowAscii[33] = " @@hdcs*#o#MFdd*><|!PS_|^v><L-^v";
}  // namespace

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

std::optional<uint8_t> unicodeToCp437(char32_t c) {
    if (c >= 32 && c < 127) return uint8_t(c);
    if (c == 0 || c == 0xA0 || c == U' ') return std::nullopt;
    auto it = std::find(cp437ToUnicode.begin() + 128, cp437ToUnicode.end() - 1, c);
    if (it != cp437ToUnicode.end() - 1) return uint8_t(it - cp437ToUnicode.begin());
    return std::nullopt;
}

}  // namespace doduv
