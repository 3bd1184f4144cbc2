// A screen with a click map of its own, for the terminal's mouse tests: the real backend
// and a console whose map turns each press into a key text naming it (L, R, U or D, then
// the cell: "L10,5;"), except a press on (80,1), which means nothing. Every key read is
// shown from row 3 on; q ends the run. Run with --no-mouse, as doduv takes it.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "ending/program_exit.h"
#include "screen/console.h"
#include "terminal/terminal_session.h"

int main(int argc, char** argv) {
    using namespace doduv;
    std::setlocale(LC_CTYPE, "");
    const bool mouse = !(argc > 1 && std::strcmp(argv[1], "--no-mouse") == 0);
    try {
        TerminalSession terminal(mouse);
        Console console(terminal);
        console.setClickKeys([](const MouseClick& c) -> std::string {
            if (c.x == 80 && c.y == 1) return {};
            const char button = "LRUD"[int(c.button)];
            return std::string(1, button) + std::to_string(c.x) + "," + std::to_string(c.y) + ";";
        });
        console.setCursorType(0x20, 0);
        console.clearScreen();
        console.putText("mouse probe");
        std::string keys;
        for (uint8_t b; (b = console.readKeyByte()) != 'q';) {
            keys += char(b);
            console.moveTo(1, 3);
            console.putText(keys);
        }
        console.clearScreen();
        terminal.showFinal(console);
    } catch (const ProgramExit& e) {
        if (!e.message.empty()) std::fprintf(stderr, "%s\n", e.message.c_str());
        return e.code;
    } catch (const TerminalError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
