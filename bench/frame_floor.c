/* The floor of start to first frame: a program that does nothing but what any full-screen
 * program must, open the terminal, set raw mode, write a frame (the bytes of the file it is
 * given, here doduv's own first frame) and wait for a key; Q ends it. Built by
 * start_floor.py into its output directory, dynamically and as a static PIE; no part of
 * doduv. */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static char frame[1 << 16];

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    const ssize_t size = in < 0 ? -1 : read(in, frame, sizeof frame);
    if (size <= 0) return 1;
    close(in);
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios before, raw;
    if (tty < 0 || tcgetattr(tty, &before) != 0) return 1;
    raw = before;
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    if (write(tty, frame, (size_t)size) != size) return 1;
    for (char c = 0; read(tty, &c, 1) == 1 && c != 'q';) {
    }
    tcsetattr(tty, TCSANOW, &before);
    return 0;
}
