// Opening the terminal, its modes and size, and the writes to it. The modes are what a
// full-screen program needs and nothing more: every key arrives as its byte at once (no
// line editing, echo, signals, flow control or CR translation), and a line feed on output
// stays a line feed.
#include "terminal/terminal_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/report_escaping.h"

namespace doduv {

namespace {

// The most rows or columns LINES and COLUMNS may give: more is no terminal, and the
// program would take all memory drawing it.
constexpr long largestTerminalSide = 1000;
constexpr long restoreWaitMs = 200;

long msSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// A positive number in the environment, or 0 for none or anything else.
int sizeFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (*end != 0 || n <= 0) return 0;
    if (n > largestTerminalSide || errno == ERANGE)
        throw TerminalError(std::string("doduv: ") + name + "=" + escapedForReport(value) +
                            " in the environment is more " + (name[0] == 'L' ? "rows" : "columns") +
                            " than a terminal can have (at most " + std::to_string(largestTerminalSide) + ")");
    return int(n);
}

}  // namespace

TerminalDevice TerminalDevice::open() {
    TerminalDevice t;
    // The terminal itself, so the program works with standard input or output redirected.
    t.in = t.out = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.in >= 0) return t;
    const int error = errno;
    const std::string none = std::string("doduv: no terminal to run in (/dev/tty: ") + std::strerror(error);
    // No controlling terminal, but the standard streams are one: run there, as dialog does.
    // Two terminals are not one: keys would come from the first, in its modes alone, and
    // the screen go to the second.
    if (isatty(0) && isatty(1)) {
        struct stat in {
        }, out{};
        if (fstat(0, &in) != 0 || fstat(1, &out) != 0 || in.st_rdev != out.st_rdev)
            throw TerminalError(none + "; standard input and output are two different terminals)");
        t.controlling = false;
        t.in = fcntl(0, F_DUPFD_CLOEXEC, 3);
        t.out = t.in >= 0 ? fcntl(1, F_DUPFD_CLOEXEC, 3) : -1;
        if (t.out >= 0) return t;
        const int dupError = errno;
        t.close();
        throw TerminalError(std::string("doduv: cannot use the terminal: ") + std::strerror(dupError));
    }
    throw TerminalError(none + ")");
}

void TerminalDevice::readModes() {
    if (tcgetattr(in, &before) != 0)
        throw TerminalError(std::string("doduv: cannot use the terminal: ") + std::strerror(errno));
    session = before;
    session.c_iflag &= ~tcflag_t(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    session.c_oflag &= ~tcflag_t(ONLCR);
    session.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    session.c_cc[VMIN] = 1;
    session.c_cc[VTIME] = 0;
}

void TerminalDevice::enterSessionModes() {
    // TCSANOW: keys typed ahead are kept, and nothing waits for output to drain.
    if (tcsetattr(in, TCSANOW, &session) != 0)
        throw TerminalError(std::string("doduv: cannot use the terminal: ") + std::strerror(errno));
}

void TerminalDevice::close() {
    if (out >= 0 && out != in) ::close(out);
    if (in >= 0) ::close(in);
    in = out = -1;
}

TerminalSize terminalSize(int fd, TerminalSize fallback) {
    TerminalSize s;
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0) s = {ws.ws_col, ws.ws_row};
    if (s.cols <= 0) s.cols = fallback.cols;
    if (s.rows <= 0) s.rows = fallback.rows;
    if (const int rows = sizeFromEnvironment("LINES")) s.rows = rows;
    if (const int cols = sizeFromEnvironment("COLUMNS")) s.cols = cols;
    return s;
}

void sendBounded(int fd, const char* bytes, size_t length) {
    const int savedErrno = errno;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n, length -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) break;
        const long waited = msSince(start);
        if (waited >= restoreWaitMs) break;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, int(restoreWaitMs - waited));
    }
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
    errno = savedErrno;
}

}  // namespace doduv
