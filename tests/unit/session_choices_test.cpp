// Whether the editor asks for mouse reports, from --no-mouse, DODUV_MOUSE and the
// multiplexer it runs in: every value DODUV_MOUSE takes, and GNU screen against tmux.
#include "terminal/session_choices.h"

#include <gtest/gtest.h>

#include <string>

#include "base/switch_word.h"

namespace doduv {
namespace {

// switchWord has three answers: on, off, or no value for a word it does not know. Only letter case
// is forgiven. Blanks are not trimmed (" 0", "off "), "n" is not taken as short for "no", and "00"
// or "2" is not read as a number.
TEST(MouseChoice, DoduvMouseTakesTheUsualWordsInAnyCase) {
    const struct {
        const char* value;
        std::optional<bool> on;
    } cases[] = {
        {"1", true},
        {"yes", true},
        {"YES", true},
        {"On", true},
        {"true", true},
        {"TRUE", true},
        {"0", false},
        {"no", false},
        {"No", false},
        {"off", false},
        {"OFF", false},
        {"false", false},
        {"FaLsE", false},
        {"", std::nullopt},
        {"2", std::nullopt},
        {"n", std::nullopt},
        {" 0", std::nullopt},
        {"off ", std::nullopt},
        {"disable", std::nullopt},
        {"00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(switchWord(c.value), c.on) << '"' << c.value << '"';
}

// The cases fix an order of precedence: --no-mouse wins over everything, then a known DODUV_MOUSE
// word, then the multiplexer. GNU screen turns the mouse off only when TMUX is unset or empty, so
// tmux inside screen still gets it.
TEST(MouseChoice, OffInsideGnuScreenUnlessAskedForOnInTmux) {
    const char* const screen = "12345.pts-0.host";
    const char* const tmux = "/tmp/tmux-0/default,123,0";
    const struct {
        const char* what;
        // False stands for --no-mouse given, true for its absence.
        bool commandLine;
        // Filled in the order DODUV_MOUSE, STY, TMUX, with nullptr for a variable that is not set.
        // An empty string must give the same answer as nullptr.
        MouseEnvironment env;
        bool on;
    } cases[] = {
        {"a plain terminal", true, {}, true},
        {"--no-mouse", false, {}, false},
        {"--no-mouse beats DODUV_MOUSE=1", false, {"1", nullptr, nullptr}, false},
        {"DODUV_MOUSE=off", true, {"off", nullptr, nullptr}, false},
        {"DODUV_MOUSE with a word it does not know: the default", true, {"maybe", nullptr, nullptr}, true},
        {"tmux", true, {nullptr, nullptr, tmux}, true},
        {"tmux, DODUV_MOUSE=No", true, {"No", nullptr, tmux}, false},
        {"GNU screen", true, {nullptr, screen, nullptr}, false},
        {"GNU screen, DODUV_MOUSE=1", true, {"1", screen, nullptr}, true},
        {"GNU screen, DODUV_MOUSE=yes", true, {"yes", screen, nullptr}, true},
        {"GNU screen, DODUV_MOUSE empty: the default", true, {"", screen, nullptr}, false},
        {"GNU screen, --no-mouse and DODUV_MOUSE=1", false, {"1", screen, nullptr}, false},
        {"tmux inside GNU screen", true, {nullptr, screen, tmux}, true},
        {"STY set but empty", true, {nullptr, "", nullptr}, true},
        {"GNU screen, TMUX set but empty", true, {nullptr, screen, ""}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mouseWanted(c.commandLine, c.env), c.on) << c.what;
}

}  // namespace
}  // namespace doduv
