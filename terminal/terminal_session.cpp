// The terminal session: set up in one pass (terminal, terminfo entry, signals, modes), the
// first frame and the session's own strings in one write, keys read as bytes and decoded
// here, with the escape delay and the program's own blink kept by the wait itself, resizes
// and continues taken between keys, keys and clicks handed to the input queue in the order
// they were read, and one bounded write at the end.
#include "terminal/terminal_session.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ending/ending_signals.h"
#include "ending/program_exit.h"
#include "screen/cell_helpers.h"
#include "screen/input_queue.h"
#include "terminal/character_set.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/session_choices.h"
#include "terminal/soft_blink.h"
#include "terminal/terminal_entry.h"
#include "terminal/terminal_signals.h"
#include "terminal/too_small_message.h"

namespace doduv {

namespace {

// Hung up, closed, failing, or gone while the program waited in the background.
[[noreturn]] void failTerminalClosed() { failWithCode(terminalClosed, "the terminal closed; nothing was saved"); }

}  // namespace

struct TerminalSession::Impl {
    using Clock = std::chrono::steady_clock;
    TerminalDevice dev;
    bool entryLoaded = false, signalsArmed = false, modesSet = false;
    SessionCaps entry;
    bool utf8 = false;
    bool mouse = false;  // the terminal reports clicks, and they are taken
    int escDelay = defaultEscDelayMs;
    BlinkMode blink = BlinkMode::terminal;
    // What the wait for a key waits for besides keys: the end of the escape delay, counted
    // from the last byte read, and the next phase of the blinking cells shown; none, none.
    std::optional<Clock::time_point> escapeEnds, blinkTurns;
    TerminalSize size;
    ScreenPlace place;
    bool confirming = false;  // too small, Q pressed once with changes unsaved
    bool repaintAll = true;
    bool clearAtEnd = false;     // showFinal's erase, sent with the end
    bool shown = false;          // a frame was sent: there is a screen to leave
    bool dropTypeahead = false;  // the input not read by the end is flushed then
    std::function<bool()> unsaved;
    std::unique_ptr<ScreenWriter> writer;
    std::function<std::string(int row, int col)> moveTo;  // the writer's, for the message's lines
    std::string startBytes;                               // sent with the first frame
    std::string frameBytes;                               // reused, so a frame allocates nothing
    bool bellPending = false;                             // rung with the next frame, in the same write
    KeyDecoder decoder;
    bool decoderReady = false;  // made once the first frame is out, which needs no keys
    InputQueue input;           // what was read and not yet taken, in order

    void start(bool mouseAllowed);
    void armSignalHandlers();
    void layout();
    void show(const Console& screen);
    void showTooSmall();
    void sendFrame();
    void prepareDecoder();
    void waitForInput();
    void noteBlinking(bool repainted);
    bool turnBlink(const Console& screen);
    void take(std::string_view bytes);
    void takeKeys(const std::string& keys);
    std::optional<MouseClick> clickOf(const MouseReport& report) const;
    void keyWhileTooSmall(const std::string& keys);
    void end();
};

void TerminalSession::Impl::start(bool mouseAllowed) {
    dev = TerminalDevice::open();
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0) throw TerminalError("doduv: TERM is not set, so the terminal type is unknown");
    // The character set alone: keys and glyphs are all the locale decides here.
    utf8 = useEnvironmentCharacterSet();
    TerminalEntry loaded = loadTerminalEntry(term, dev.out);
    entryLoaded = true;
    entry = std::move(loaded.session);
    size = terminalSize(dev.out, entry.size);
    escDelay = escapeDelayFrom(std::getenv("ESCDELAY"));
    mouse = !entry.mouseOn.empty() && mouseWanted(mouseAllowed, mouseEnvironment());
    blink = blinkModeFor(term, !loaded.writer.blink.empty(), std::getenv("DODUV_BLINK"));
    dev.readModes();
    // The handlers before the modes change, so that no signal finds the terminal changed
    // and nobody to put it back.
    armEndingSignals();
    armSignalHandlers();
    dev.enterSessionModes();
    modesSet = true;
    moveTo = loaded.writer.moveTo;
    writer = std::make_unique<ScreenWriter>(std::move(loaded.writer), utf8, entry.colors, blink);
    startBytes = entry.enterScreen + entry.keypadOn + (mouse ? entry.mouseOn : "");
    layout();
}

void TerminalSession::Impl::armSignalHandlers() {
    SignalRestore r;
    r.fd = dev.in;
    r.outFd = dev.out;
    r.before = dev.before;
    r.session = dev.session;
    // CAN first: it ends any escape sequence the signal cut short. Without an alternate
    // screen the program's last frame would stay up: clear it.
    r.restoreBytes = "\x18" + entry.colorsOff + entry.attrsOff + entry.showCursor + entry.keypadOff +
                     (mouse ? entry.mouseOff : "") + (entry.leaveScreen.empty() ? entry.clearAll : entry.leaveScreen);
    r.resumeBytes = entry.enterScreen + entry.keypadOn + (mouse ? entry.mouseOn : "");
    r.shapeBytes = entry.ownCursor;
    armSignals(r);
    signalsArmed = true;
}

// Puts the terminal back and undoes the session's set-up, whatever part of it was done.
// The restore stays an end step until the modes are back, so an ending signal arriving
// meanwhile still finds the terminal restored, and one that cannot wait for a terminal
// that does not read still ends the program. Only the foreground may touch the terminal.
void TerminalSession::Impl::end() {
    if (modesSet && sessionActive() && inForeground(dev.in)) {
        std::string bytes = entry.colorsOff + entry.attrsOff;
        if (clearAtEnd) bytes += entry.clearAll;
        bytes += entry.showCursor + (writer && writer->cursorShapeChanged() ? entry.ownCursor : "");
        bytes += entry.keypadOff + (mouse ? entry.mouseOff : "");
        bytes += !entry.leaveScreen.empty() ? entry.leaveScreen : clearAtEnd ? "" : entry.clearAll;
        if (shown) sendBounded(dev.out, bytes.data(), bytes.size());
        if (dropTypeahead) tcflush(dev.in, TCIFLUSH);
        tcsetattr(dev.in, TCSANOW, &dev.before);
    }
    if (signalsArmed) disarmSignals();
    writer.reset();
    if (entryLoaded) releaseTerminalEntry();
    dev.close();
}

// At least 80x25: the whole screen, centred. Exactly 24 rows: all but row 24.
void TerminalSession::Impl::layout() {
    place = placeScreen(size.cols, size.rows);
    confirming = false;
    repaintAll = true;
}

TerminalSession::TerminalSession(bool mouse, bool showCursor) : impl_(std::make_unique<Impl>()) {
    // Whatever was set up before a failure is undone before the error reaches main.
    try {
        impl_->start(mouse);
        impl_->writer->showAtFocus(cursorShown(showCursor, std::getenv("DODUV_SHOW_CURSOR")));
    } catch (...) {
        impl_->end();
        throw;
    }
}

TerminalSession::~TerminalSession() { impl_->end(); }

void TerminalSession::watchUnsavedChanges(std::function<bool()> unsaved) { impl_->unsaved = std::move(unsaved); }

void TerminalSession::showFinal(const Console& screen) {
    Impl& t = *impl_;
    bool blank = !t.entry.clearAll.empty();
    for (const Cell& c : screen.screenCells) blank = blank && c.ch == ' ' && c.attr == startColors;
    if (blank)
        t.clearAtEnd = true;
    else
        t.show(screen);
}

void TerminalSession::Impl::show(const Console& screen) {
    // Stopped, or sent on in the background: the frame waits for the session's continue.
    if (!sessionActive()) {
        repaintAll = true;
        blinkTurns.reset();
        return;
    }
    frameBytes.swap(startBytes);
    startBytes.clear();
    const bool repainted = repaintAll;
    if (repaintAll) {
        writer->place(place.originX, place.originY, size.cols, size.rows, place.hiddenRow);
        repaintAll = false;
    }
    if (place.fits) {
        const bool underline = screen.cursorStart() == underlineStart && screen.cursorEnd() == underlineEnd;
        writer->frame(
            screen.screenCells,
            {screen.cursorVisible(), screen.cursorX(), screen.cursorY(), screen.focusX(), screen.focusY(), underline},
            frameBytes);
    } else {
        showTooSmall();
    }
    if (bellPending) frameBytes += writer->bell();
    bellPending = false;
    sendFrame();
    frameBytes.clear();
    noteCursorShaped(writer->cursorShapeChanged());
    if (blink == BlinkMode::soft) noteBlinking(repainted);
}

// The blinking cells' next phase is due a phase after they came up, or after a repaint,
// which shows them on; none is, while no cell blinks.
void TerminalSession::Impl::noteBlinking(bool repainted) {
    if (!writer->blinkingShown())
        blinkTurns.reset();
    else if (repainted || !blinkTurns)
        blinkTurns = Clock::now() + softBlinkPhase;
}

// Shows the blinking cells' next phase once it is due: those cells alone, in one write.
bool TerminalSession::Impl::turnBlink(const Console& screen) {
    if (!blinkTurns || !sessionActive() || Clock::now() < *blinkTurns) return false;
    writer->showBlink(!writer->blinkOn());
    blinkTurns = Clock::now() + softBlinkPhase;
    show(screen);
    return true;
}

// The message's first line as the writer puts it (on a cleared terminal, which the next
// frame repaints whole), the rest each at the start of its row.
void TerminalSession::Impl::showTooSmall() {
    const std::vector<std::string> text = tooSmallMessage(size.cols, size.rows, confirming);
    writer->message(text.empty() ? std::string() : text[0], frameBytes);
    for (size_t row = 1; row < text.size(); ++row) frameBytes += moveTo(int(row), 0) + text[row];
}

// The frame in as few write() calls as the kernel allows (one, in practice). Never reports:
// a terminal that takes nothing is gone, and the next key read says so. A stop in the middle
// leaves the rest: the continue repaints all.
void TerminalSession::Impl::sendFrame() {
    std::string_view bytes = frameBytes;
    while (!bytes.empty() && sessionActive()) {
        const ssize_t n = ::write(dev.out, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (!shown) noteScreenShown();
        shown = true;
        bytes.remove_prefix(size_t(n));
    }
}

void TerminalSession::show(const Console& screen) { impl_->show(screen); }

void TerminalSession::dropTypeaheadAtEnd() { impl_->dropTypeahead = true; }

void TerminalSession::bell(const Console& screen) {
    impl_->bellPending = impl_->place.fits;
    impl_->show(screen);
}

// Only Q acts: it leaves at once when nothing would be lost, else after a second Q.
void TerminalSession::Impl::keyWhileTooSmall(const std::string& keys) {
    const bool quitKey = keys.size() == 1 && upperCase(uint8_t(keys[0])) == 'Q';
    if (quitKey && (confirming || !unsaved || !unsaved()))
        failProgram(noUsableTerminalExit, "doduv: left a " + std::to_string(size.cols) + "x" +
                                              std::to_string(size.rows) +
                                              " terminal, too small for the screen; nothing was saved");
    if (confirming == quitKey) return;
    confirming = quitKey;
    repaintAll = true;
}

void TerminalSession::Impl::takeKeys(const std::string& keys) {
    if (keys.empty()) return;
    // No key acts while the terminal is too small for the screen, but the way out.
    if (!place.fits) {
        keyWhileTooSmall(keys);
        return;
    }
    input.addKeys(keys);
}

// A press over a cell of the screen, in the screen's cells as the terminal showed them when
// it was read.
std::optional<MouseClick> TerminalSession::Impl::clickOf(const MouseReport& report) const {
    const std::optional<MouseClick::Button> button = pressedButton(report);
    if (!mouse || !button) return std::nullopt;
    const std::optional<std::pair<int, int>> cell = screenCellAt(place, report.x, report.y);
    if (!cell) return std::nullopt;
    return MouseClick{*button, int16_t(cell->first), int16_t(cell->second)};
}

// Decodes what was read, in order; the queue decides what a click means when it comes up.
void TerminalSession::Impl::take(std::string_view bytes) {
    for (const char b : bytes) {
        takeKeys(decoder.feedByte(uint8_t(b)));
        const std::optional<MouseReport> report = decoder.takeMouseReport();
        if (const std::optional<MouseClick> click = report ? clickOf(*report) : std::nullopt) input.addClick(*click);
    }
}

void TerminalSession::Impl::prepareDecoder() {
    if (decoderReady) return;
    decoder = KeyDecoder(utf8 ? TextEncoding::utf8 : TextEncoding::locale, terminalKeyStrings(),
                         mouse ? MouseReports::asked : MouseReports::notAsked);
    decoderReady = true;
}

// One wait: for bytes (the rest of a key sequence no longer than the escape delay; the rest
// of a mouse report however long, a stop included), a signal, the blinking cells' next
// phase, or the terminal's end. Whatever arrived is decoded into the input queue. With
// neither an escape nor a blink pending it waits with no timeout: an idle screen costs nothing.
void TerminalSession::Impl::waitForInput() {
    pollfd p{dev.in, POLLIN, 0};
    if (!decoder.escapeDelayRunning())
        escapeEnds.reset();
    else if (!escapeEnds)
        escapeEnds = Clock::now() + std::chrono::milliseconds(escDelay);
    std::optional<Clock::time_point> wake = escapeEnds;
    if (blinkTurns && (!wake || *blinkTurns < *wake)) wake = blinkTurns;
    timespec timeout{};
    if (wake) {
        const auto left = std::max(Clock::duration::zero(), *wake - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout = {time_t(ns / 1000000000), long(ns % 1000000000)};
    }
    const int rc = ppoll(&p, 1, wake ? &timeout : nullptr, &waitMask());
    if (rc < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        failWithCode(errno, "cannot read the terminal; nothing was saved");
    }
    if (rc == 0) {
        if (escapeEnds && Clock::now() >= *escapeEnds) {
            escapeEnds.reset();
            takeKeys(decoder.flushEscape());
        }
        return;
    }
    char buf[256];
    const ssize_t n = (p.revents & POLLIN) ? ::read(dev.in, buf, sizeof buf) : 0;
    if (n > 0) {
        escapeEnds.reset();
        take(std::string_view(buf, size_t(n)));
        decoder.endOfRead();
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // Read from the background with SIGTTIN ignored: not gone, only not ours yet.
    if (n < 0 && errno == EIO && !inForeground(dev.in) && waitForForeground(dev.in)) return;
    // Never spin on a dead terminal.
    failTerminalClosed();
}

uint8_t TerminalSession::readKeyByte(const Console& screen) {
    Impl& t = *impl_;
    std::optional<uint8_t> key = t.input.takeByte(screen);
    if (!key) {
        t.show(screen);
        t.prepareDecoder();
        while (!(key = t.input.takeByte(screen))) {
            // Back from a stop: the handler gave the terminal its modes again; the screen is
            // whatever the shell left. Sent on with bg, it waits for fg first, reading nothing
            // (a read there would stop it) and drawing nothing.
            if (takeContinued()) {
                if (!inForeground(t.dev.in)) {
                    if (!waitForForeground(t.dev.in)) failTerminalClosed();
                    continue;  // the wait notes the continue that repaints
                }
                t.repaintAll = true;
                t.show(screen);
            }
            if (takeResized()) {
                t.size = terminalSize(t.dev.out, t.entry.size);
                t.layout();
                t.show(screen);
            }
            if (t.turnBlink(screen)) continue;
            t.waitForInput();
            if (t.repaintAll) t.show(screen);
        }
    }
    return *key;
}

}  // namespace doduv
