#include "terminal/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#undef bell  // a terminfo capability macro that would hide Terminal::bell
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_exit.h"
#include "terminal/glyphs.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminfo_caps.h"

namespace doduv {

static_assert(KEY_DOWN == cursesKey::down && KEY_UP == cursesKey::up && KEY_LEFT == cursesKey::left &&
              KEY_RIGHT == cursesKey::right && KEY_HOME == cursesKey::home && KEY_BACKSPACE == cursesKey::backspace &&
              KEY_F0 == cursesKey::f0 && KEY_DC == cursesKey::dc && KEY_IC == cursesKey::ic &&
              KEY_NPAGE == cursesKey::nPage && KEY_PPAGE == cursesKey::pPage && KEY_ENTER == cursesKey::enter &&
              KEY_A1 == cursesKey::a1 && KEY_A3 == cursesKey::a3 && KEY_B2 == cursesKey::b2 &&
              KEY_C1 == cursesKey::c1 && KEY_C3 == cursesKey::c3 && KEY_END == cursesKey::end &&
              KEY_RESIZE == cursesKey::resize && KEY_SF == cursesKey::sf && KEY_SR == cursesKey::sr &&
              KEY_SDC == cursesKey::sDc && KEY_SEND == cursesKey::sEnd && KEY_SHOME == cursesKey::sHome &&
              KEY_SIC == cursesKey::sIc && KEY_SLEFT == cursesKey::sLeft && KEY_SNEXT == cursesKey::sNext &&
              KEY_SPREVIOUS == cursesKey::sPrevious && KEY_SRIGHT == cursesKey::sRight);

namespace {

// The most rows or columns LINES and COLUMNS may give: beyond it ncurses cannot set
// the terminal up, or takes all memory trying.
constexpr long largestTerminalSide = 1000;

void appendCap(std::string& out, const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

bool hasCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != 0;
}

// Puts the terminal back and undoes the session's set-up, whatever part of it was done.
// The ending-signal handlers stay armed until the modes are back, so a signal arriving
// meanwhile still finds the terminal restored, and one that cannot wait for a terminal
// that does not read still ends the program.
void endSession(int fd, FILE* in, FILE* out, SCREEN* screen, const struct termios& saved) {
    disarmJobControl();
    if (screen != nullptr) {
        endwin();
        delscreen(screen);
    }
    if (fd >= 0) tcsetattr(fd, TCSANOW, &saved);
    disarmSignals();
    if (out != nullptr) std::fclose(out);
    if (in != nullptr)
        std::fclose(in);
    else if (fd >= 0)
        close(fd);
}

// A terminal that is really gone (hung up, closed, failing), as opposed to a read that
// returned early: waits for input, a signal or the hang-up, whichever comes first.
bool terminalGone(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) return errno != EINTR && errno != EAGAIN;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    int pending = 0;
    return (p.revents & POLLIN) && ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
}

// All of bytes in as few write() calls as the kernel allows (one, in practice). Never
// reports: a terminal that takes nothing is gone, and the next key read says so.
void sendToTerminal(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

// LINES or COLUMNS set to more than any terminal has.
void checkSizeFromEnvironment() {
    for (const char* name : {"LINES", "COLUMNS"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0) continue;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value, &end, 10);
        // ncurses ignores what is not a positive number and asks the terminal instead.
        if (*end != 0 || n <= 0) continue;
        if (n > largestTerminalSide || errno == ERANGE)
            throw TerminalError(std::string("doduv: ") + name + "=" + value + " in the environment is more " +
                                (name[0] == 'L' ? "rows" : "columns") + " than a terminal can have (at most " +
                                std::to_string(largestTerminalSide) + ")");
    }
}

}  // namespace

void CursesTerminal::setFatalSignalCleanup(void (*cleanup)() noexcept) { setEndingSignalCleanup(cleanup); }

void CursesTerminal::armFatalSignalsWithoutTerminal() {
    recordSignalActions();
    armSignals(SignalRestore{});  // no terminal to put back
}

struct CursesTerminal::Impl {
    int fd = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
    SCREEN* screen = nullptr;
    struct termios saved {};
    bool utf8 = false;
    int colors = 0;  // 0, 8 or 16: how the palette is shown
    int escDelay = defaultEscDelayMs;
    int originX = 0, originY = 0;
    int hiddenRow = 0;        // the console row a 24-row terminal leaves out, 0 for none
    bool fits = true;         // at least 80x24: the screen shows and keys act
    bool confirming = false;  // too small, Q pressed once with changes unsaved
    bool repaintAll = true;
    bool cursorUnknown = false;  // back from a stop: ncurses' idea of the cursor is stale
    std::function<bool()> unsaved;
    std::unique_ptr<ScreenWriter> writer;  // made at the first frame, once terminfo is loaded
    std::string frameBytes;                // reused, so a frame allocates nothing
    bool bellPending = false;              // rung with the next frame, in the same write

    void layout();
    void openTerminal();
    void checkTerminalType(const char* term);
    void startCurses(const char* term);
    void armSignalHandlers();
    std::string nextKeys(KeyDecoder& decoder);
    void keyWhileTooSmall(const std::string& keys);
    void showTooSmall();
    std::function<std::string(int row, int col)> moveTo;  // the writer's, for the message's lines
};

// At least 80x25: the whole screen, centred. Exactly 24 rows: all but row 24, which on
// every screen holds only the title screen's shade.
void CursesTerminal::Impl::layout() {
    fits = COLS >= screenWidth && LINES >= smallestRows;
    hiddenRow = fits && LINES < screenHeight ? leftOutRow : 0;
    originX = fits ? (COLS - screenWidth) / 2 : 0;
    originY = fits && LINES >= screenHeight ? (LINES - screenHeight) / 2 : 0;
    confirming = false;
    repaintAll = true;
}

// The terminal itself, so the program works with standard input or output redirected.
void CursesTerminal::Impl::openTerminal() {
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw TerminalError(std::string("doduv: no terminal to run in (/dev/tty: ") + std::strerror(errno) + ")");
    if (tcgetattr(fd, &saved) != 0)
        throw TerminalError(std::string("doduv: cannot use the terminal: ") + std::strerror(errno));
    int outFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    in = fdopen(fd, "r");
    out = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
    if (out == nullptr && outFd >= 0) close(outFd);
    if (in == nullptr || out == nullptr) throw TerminalError("doduv: cannot open the terminal");
}

// Looks the type up on its own first: a newterm that fails leaks what it allocated.
void CursesTerminal::Impl::checkTerminalType(const char* term) {
    int lookup = 0;
    if (setupterm(term, fileno(out), &lookup) != OK)
        throw TerminalError(std::string("doduv: unknown terminal type \"") + term + "\"");
    const bool addressable = hasCap("cup"), numeric = hasNumericCap("cup", 2);
    del_curterm(cur_term);
    if (!addressable) throw TerminalError(std::string("doduv: terminal type \"") + term + "\" cannot place the cursor");
    if (!numeric)
        throw TerminalError(std::string("doduv: terminal type \"") + term +
                            "\" has a cursor address (cup) that takes other than the row and column numbers");
}

void CursesTerminal::Impl::startCurses(const char* term) {
    checkSizeFromEnvironment();
    escDelay = escapeDelayFrom(std::getenv("ESCDELAY"));
    set_escdelay(escDelay);
    screen = newterm(nullptr, out, in);
    if (screen == nullptr)
        throw TerminalError(std::string("doduv: ncurses cannot set up terminal type \"") + term + "\"");
    set_term(screen);
    // After newterm, which takes ESCDELAY as it finds it, and its one second for one it cannot read.
    set_escdelay(escDelay);
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    // The screen writer sends colours itself, so no colour pairs are needed; without
    // colour strings that take a colour number the palette shows as on a monochrome adapter.
    if (has_colors() && start_color() == OK && hasNumericCap("setaf", 1) && hasNumericCap("setab", 1))
        colors = COLORS >= 16 ? 16 : 8;
    layout();
}

void CursesTerminal::Impl::armSignalHandlers() {
    SignalRestore r;
    r.fd = fd;
    r.before = saved;
    tcgetattr(fd, &r.session);
    // CAN first: it ends any escape sequence the signal cut short.
    r.restoreBytes = "\x18";
    appendCap(r.restoreBytes, "op");
    appendCap(r.restoreBytes, "sgr0");
    appendCap(r.restoreBytes, "cnorm");
    appendCap(r.restoreBytes, "rmkx");
    // Without an alternate screen the program's last frame would stay up: clear it.
    appendCap(r.restoreBytes, hasCap("rmcup") ? "rmcup" : "clear");
    appendCap(r.resumeBytes, "smcup");
    appendCap(r.resumeBytes, "smkx");
    armSignals(r);
}

CursesTerminal::CursesTerminal() : impl_(std::make_unique<Impl>()) {
    Impl& t = *impl_;
    // Whatever was set up before a failure is undone before the error reaches main.
    struct SetupGuard {
        Impl& t;
        bool done = false;
        ~SetupGuard() {
            if (!done) endSession(t.fd, t.in, t.out, t.screen, t.saved);
        }
    } guard{t};
    t.openTerminal();
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0) throw TerminalError("doduv: TERM is not set, so the terminal type is unknown");
    t.checkTerminalType(term);
    // Before newterm, which installs handlers of its own for some of these.
    recordSignalActions();
    t.startCurses(term);
    decoder_ = KeyDecoder(t.utf8 ? TextEncoding::utf8 : TextEncoding::locale);
    t.armSignalHandlers();
    guard.done = true;
}

CursesTerminal::~CursesTerminal() {
    Impl& t = *impl_;
    endSession(t.fd, t.in, t.out, t.screen, t.saved);
}

void CursesTerminal::watchUnsavedChanges(std::function<bool()> unsaved) { impl_->unsaved = std::move(unsaved); }

void CursesTerminal::show(const Console& screen) {
    Impl& t = *impl_;
    if (!t.writer) {
        TerminalCaps caps = terminfoCaps(fileno(t.out), t.colors);
        t.moveTo = caps.moveTo;
        t.writer = std::make_unique<ScreenWriter>(std::move(caps), t.utf8, t.colors);
    }
    if (t.repaintAll) {
        // ncurses sends only what it holds (the terminal set-up), the writer clears and paints.
        // stdscr is left untouched, so no later key read refreshes it over the writer's frame.
        // Tracking a hidden cursor makes endwin() show it again.
        if (t.writer->cursorShown()) curs_set(1);
        const bool hidden = curs_set(0) != ERR;
        clearok(curscr, FALSE);
        clearok(stdscr, FALSE);
        clearok(newscr, FALSE);
        untouchwin(stdscr);
        wnoutrefresh(stdscr);
        doupdate();
        t.writer->place(t.originX, t.originY, COLS, LINES, t.hiddenRow);
        if (hidden && !t.cursorUnknown) t.writer->noteCursorHidden();
        t.repaintAll = t.cursorUnknown = false;
    }
    t.frameBytes.clear();
    if (t.fits)
        t.writer->frame(screen.screenCells, screen.cursorVisible(), screen.cursorX(), screen.cursorY(), t.frameBytes);
    else
        t.showTooSmall();
    if (t.bellPending) t.frameBytes += t.writer->bell();
    t.bellPending = false;
    sendToTerminal(fileno(t.out), t.frameBytes);
}

// The message's first line as the writer puts it (on a cleared terminal, which the next
// frame repaints whole), the rest each at the start of its row.
void CursesTerminal::Impl::showTooSmall() {
    const std::vector<std::string> text = tooSmallMessage(COLS, LINES, confirming);
    writer->message(text.empty() ? std::string() : text[0], frameBytes);
    for (size_t row = 1; row < text.size(); ++row) frameBytes += moveTo(int(row), 0) + text[row];
}

void CursesTerminal::bell(const Console& screen) {
    impl_->bellPending = impl_->fits;
    show(screen);
}

// The key bytes of one read from ncurses: a key, a part of one, or nothing when the read
// was cut short (a signal, the escape delay) or the terminal changed size.
std::string CursesTerminal::Impl::nextKeys(KeyDecoder& decoder) {
    // ncurses hands over a lone Escape only once its own escape delay has passed, and
    // after the start of a sequence it has already read the rest: so only look for what
    // is there at once, or the delay would be waited twice.
    int wait = -1;
    if (decoder.escapeAlone())
        wait = 0;
    else if (decoder.waitingAfterEscape())
        wait = escDelay;
    wtimeout(stdscr, wait);
    errno = 0;
    // Bytes, not characters: the decoder drops what is not one, where ncurses' own
    // character read would fail on every key after it.
    const int rc = wgetch(stdscr);
    if (rc == ERR) {
        if (errno == EINTR) return {};
        if (wait >= 0) return decoder.flushEscape();
        // A blocking read that gives nothing: the terminal is gone, or the read came back
        // early after a signal. Never spin on a dead terminal.
        if (terminalGone(fd)) failWithCode(EIO, "the terminal closed; nothing was saved");
        return {};
    }
    if (rc == KEY_RESIZE) {
        layout();
        werase(stdscr);
        clearok(stdscr, TRUE);
        return {};
    }
    if (rc >= KEY_MIN) {
        const char* name = keyname(rc);
        return decoder.feedCursesKey(rc, name ? name : "");
    }
    return decoder.feedByte(uint8_t(rc));
}

// Only Q acts: it leaves at once when nothing would be lost, else after a second Q.
void CursesTerminal::Impl::keyWhileTooSmall(const std::string& keys) {
    const bool quitKey = keys.size() == 1 && Console::upperCase(uint8_t(keys[0])) == 'Q';
    if (quitKey && (confirming || !unsaved || !unsaved()))
        failProgram(noUsableTerminalExit, "doduv: left a " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                                              " terminal, too small for the screen; nothing was saved");
    if (confirming == quitKey) return;
    confirming = quitKey;
    repaintAll = true;
}

uint8_t CursesTerminal::readKeyByte(const Console& screen) {
    if (!queued_.empty()) {
        uint8_t b = queued_.front();
        queued_.pop_front();
        return b;
    }
    Impl& t = *impl_;
    show(screen);
    for (;;) {
        // Back from a stop: the handler gave the terminal its modes again; the screen is
        // whatever the shell left. Sent on with bg, it waits stopped for fg first: a shell
        // sends no continue to a job that runs, so waiting for a key there would miss fg.
        if (takeContinued()) {
            waitForForeground(t.fd);
            takeContinued();
            t.repaintAll = t.cursorUnknown = true;
            show(screen);
        }
        const std::string bytes = t.nextKeys(decoder_);
        // No key acts while the terminal is too small for the screen, but the way out.
        if (!t.fits && !bytes.empty()) t.keyWhileTooSmall(bytes);
        if (t.repaintAll) show(screen);
        if (!t.fits || bytes.empty()) continue;
        for (size_t i = 1; i < bytes.size(); ++i) queued_.push_back(uint8_t(bytes[i]));
        return uint8_t(bytes[0]);
    }
}

}  // namespace doduv
