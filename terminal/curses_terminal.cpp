#include "terminal/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <term.h>
#undef bell  // a terminfo capability macro that would hide Terminal::bell
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "screen/program_exit.h"
#include "terminal/glyphs.h"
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

constexpr int defaultEscDelayMs = 25;

// What a fatal-signal handler needs to put the terminal back, prepared in advance
// so the handler itself calls only write(), tcsetattr(), signal() and raise().
volatile sig_atomic_t emergencyFd = -1;
struct termios emergencyTermios;
char emergencyBytes[512];
size_t emergencyLength = 0;
constexpr int fatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr size_t signalCount = std::size(fatalSignals);
// How each signal was handled before the session, put back when it ends.
struct sigaction previousActions[signalCount];
bool handlerInstalled[signalCount] = {};

void (*volatile fatalSignalCleanup)() noexcept = nullptr;

extern "C" void restoreOnFatalSignal(int sig) {
    if (auto cleanup = fatalSignalCleanup) cleanup();
    const int fd = emergencyFd;
    if (fd >= 0) {
        emergencyFd = -1;
        ssize_t ignored = write(fd, emergencyBytes, emergencyLength);
        (void)ignored;
        tcsetattr(fd, TCSANOW, &emergencyTermios);
    }
    // Die of the same signal, so the shell sees what ended the program: the signal is
    // blocked while this runs and is delivered with its default action on return.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void CursesTerminal::setFatalSignalCleanup(void (*cleanup)() noexcept) { fatalSignalCleanup = cleanup; }

namespace {

void appendCap(std::string& out, const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

bool hasCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != 0;
}

sigset_t terminalRestoringSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : fatalSignals) sigaddset(&set, sig);
    return set;
}

void recordPreviousActions() {
    for (size_t i = 0; i < signalCount; ++i) {
        sigaction(fatalSignals[i], nullptr, &previousActions[i]);
        handlerInstalled[i] = false;
    }
}

void installFatalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = restoreOnFatalSignal;
    sa.sa_mask = terminalRestoringSignalSet();  // one restoration at a time
    for (size_t i = 0; i < signalCount; ++i) {
        const int sig = fatalSignals[i];
        // A hang-up or interrupt ignored by whoever started us (nohup) stays ignored.
        const bool fromOutside = sig == SIGTERM || sig == SIGHUP || sig == SIGINT || sig == SIGQUIT;
        if (fromOutside && previousActions[i].sa_handler == SIG_IGN) continue;
        handlerInstalled[i] = sigaction(sig, &sa, nullptr) == 0;
    }
}

// Puts the terminal back and undoes the session's set-up, whatever part of it was done.
// Fatal signals wait meanwhile, so one arriving now still finds the terminal restored.
void endSession(int fd, FILE* in, FILE* out, SCREEN* screen, const struct termios& saved) {
    const sigset_t fatal = terminalRestoringSignalSet();
    sigset_t oldMask;
    sigprocmask(SIG_BLOCK, &fatal, &oldMask);
    if (screen != nullptr) {
        endwin();
        delscreen(screen);
    }
    if (fd >= 0) tcsetattr(fd, TCSANOW, &saved);
    emergencyFd = -1;
    for (size_t i = 0; i < signalCount; ++i) {
        if (handlerInstalled[i]) sigaction(fatalSignals[i], &previousActions[i], nullptr);
        handlerInstalled[i] = false;
    }
    if (out != nullptr) std::fclose(out);
    if (in != nullptr)
        std::fclose(in);
    else if (fd >= 0)
        close(fd);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
}

}  // namespace

std::string tooSmallMessage(int cols, int rows) {
    const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
    // The longest wording that fits on the terminal's one line.
    for (std::string msg : {"doduv needs an 80x25 terminal; this one is " + size + ". Please enlarge it.",
                            "doduv needs 80x25, not " + size + ". Please enlarge.", "Needs 80x25, is " + size,
                            std::string("Needs 80x25")})
        if (int(msg.size()) <= cols) return msg;
    return "80x25";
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
    bool fits = true;
    bool repaintAll = true;
    std::unique_ptr<ScreenWriter> writer;  // made at the first frame, once terminfo is loaded
    std::string frameBytes;                // reused, so a frame allocates nothing
    bool bellPending = false;              // rung with the next frame, in the same write

    void layout();
    void openTerminal();
    void checkTerminalType(const char* term);
    void startCurses(const char* term);
    void prepareEmergencyRestore();
};

void CursesTerminal::Impl::layout() {
    fits = COLS >= screenWidth && LINES >= screenHeight;
    originX = fits ? (COLS - screenWidth) / 2 : 0;
    originY = fits ? (LINES - screenHeight) / 2 : 0;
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
    const bool addressable = hasCap("cup");
    del_curterm(cur_term);
    if (!addressable) throw TerminalError(std::string("doduv: terminal type \"") + term + "\" cannot place the cursor");
}

void CursesTerminal::Impl::startCurses(const char* term) {
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(defaultEscDelayMs);
    screen = newterm(nullptr, out, in);
    if (screen == nullptr) throw TerminalError(std::string("doduv: unknown terminal type \"") + term + "\"");
    set_term(screen);
    escDelay = get_escdelay();
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
        // The screen writer sends colours itself, so no colour pairs are needed.
        colors = COLORS >= 16 ? 16 : 8;
    }
    layout();
}

void CursesTerminal::Impl::prepareEmergencyRestore() {
    // CAN first: it ends any escape sequence the signal cut short.
    std::string restore = "\x18";
    appendCap(restore, "op");
    appendCap(restore, "sgr0");
    appendCap(restore, "cnorm");
    appendCap(restore, "rmkx");
    // Without an alternate screen the program's last frame would stay up: clear it.
    appendCap(restore, hasCap("rmcup") ? "rmcup" : "clear");
    emergencyLength = std::min(restore.size(), sizeof emergencyBytes);
    std::memcpy(emergencyBytes, restore.data(), emergencyLength);
    emergencyTermios = saved;
    emergencyFd = fd;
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
    recordPreviousActions();
    t.startCurses(term);
    t.prepareEmergencyRestore();
    installFatalHandlers();
    guard.done = true;
}

CursesTerminal::~CursesTerminal() {
    Impl& t = *impl_;
    endSession(t.fd, t.in, t.out, t.screen, t.saved);
}

void CursesTerminal::show(const Console& screen) {
    Impl& t = *impl_;
    if (!t.fits) {
        // ncurses draws this message over whatever the writer left, so the writer forgets it.
        if (t.writer) {
            if (t.writer->cursorShown()) curs_set(1);  // ncurses must know there is a cursor to hide
            clearok(curscr, TRUE);
            t.writer->forget();
        }
        werase(stdscr);
        const std::string msg = tooSmallMessage(COLS, LINES);
        mvwaddnstr(stdscr, 0, 0, msg.c_str(), COLS);
        curs_set(0);
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    if (!t.writer) t.writer = std::make_unique<ScreenWriter>(terminfoCaps(fileno(t.out), t.colors), t.utf8, t.colors);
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
        t.writer->place(t.originX, t.originY, COLS, LINES);
        if (hidden) t.writer->noteCursorHidden();
        t.repaintAll = false;
    }
    t.frameBytes.clear();
    t.writer->frame(screen.screenCells, screen.cursorVisible(), screen.cursorX(), screen.cursorY(), t.frameBytes);
    if (t.bellPending) t.frameBytes += t.writer->bell();
    t.bellPending = false;
    sendToTerminal(fileno(t.out), t.frameBytes);
}

void CursesTerminal::bell(const Console& screen) {
    Impl& t = *impl_;
    t.bellPending = t.fits;
    show(screen);
    if (!t.fits) beep();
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
        // ncurses hands over a lone Escape only once its own escape delay has passed, and
        // after the start of a sequence it has already read the rest: so only look for what
        // is there at once, or the delay would be waited twice.
        int wait = -1;
        if (decoder_.escapeAlone())
            wait = 0;
        else if (decoder_.waitingAfterEscape())
            wait = t.escDelay;
        wtimeout(stdscr, wait);
        wint_t wc = 0;
        errno = 0;
        const int rc = wget_wch(stdscr, &wc);
        std::string bytes;
        if (rc == ERR) {
            if (decoder_.waitingAfterEscape()) {
                bytes = decoder_.flushEscape();
            } else if (errno != EINTR) {
                // A blocking read that gives nothing: the terminal is gone. Never spin on it.
                failWithCode(EIO, "the terminal closed; nothing was saved");
            }
        } else if (rc == KEY_CODE_YES) {
            if (wc == KEY_RESIZE) {
                t.layout();
                werase(stdscr);
                clearok(stdscr, TRUE);
                show(screen);
                continue;
            }
            const char* name = keyname(int(wc));
            bytes = decoder_.feedCursesKey(int(wc), name ? name : "");
        } else {
            bytes = decoder_.feedChar(char32_t(wc));
        }
        // No key acts while the terminal is too small for the screen.
        if (!t.fits || bytes.empty()) continue;
        for (size_t i = 1; i < bytes.size(); ++i) queued_.push_back(uint8_t(bytes[i]));
        return uint8_t(bytes[0]);
    }
}

}  // namespace doduv
