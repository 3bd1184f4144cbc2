// Settings by name: the table against the file the writer makes, print and get, set as a
// user types values and what it refuses, the exact round trip of print through set, check
// of values no editor makes, and the JSON form read back by a JSON parser.
#include "settings/setting_fields.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/code_page_437.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_parse.h"
#include "settings/setting_print.h"
#include "settings/value_domains.h"
#include "support/config_fixture.h"
#include "support/setting_records.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

// False covers two outcomes, a refusal and an accepted call that changed nothing, so a test that
// must tell them apart also looks at reason().
bool changedBy(const Checked<bool>& set) { return set && *set; }

// An unknown name yields a text that fails the caller's comparison visibly, instead of a null
// field being dereferenced.
std::string get(const Settings& s, std::string_view name) {
    const SettingField* f = findSettingField(name);
    return f ? printValue(s, *f) : "(no such setting)";
}

// The table's order is a contract: 17 single settings, then 30 entries of two fields each, text
// before colour. Print, the JSON form and the file lines are all compared against this order
// below.
TEST(SettingFields, NamesInFileOrderWithTheLinesTheWriterUses) {
    const auto& fields = settingFields();
    // This stops the test at once on a wrong size, because the loops below index the table up to
    // 76.
    ASSERT_EQ(fields.size(), 17u + 60u);
    const char* scalars[] = {"reservedColor", "pauseColor",     "borderColor",  "normalColor",    "highlightColor",
                             "sizeColor",     "dateColor",      "timeColor",    "sortKey",        "dirFormat",
                             "screenPausing", "screenClearing", "separateDirs", "sortDescending", "showHidden",
                             "directWrites",  "snowChecking"};
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(fields[i].name, scalars[i]);
        EXPECT_EQ(fields[i].line, int(i) + 2) << scalars[i];
    }
    // Entry n takes two neighbouring places after the 17 single settings: entry 1 is at 17 and 18,
    // entry 30 at 75 and 76.
    for (int n = 1; n <= 30; ++n) {
        EXPECT_EQ(fields[size_t(17 + 2 * (n - 1))].name, "extColors." + std::to_string(n) + ".ext");
        EXPECT_EQ(fields[size_t(18 + 2 * (n - 1))].name, "extColors." + std::to_string(n) + ".color");
    }
    // Every field distinct, so each file line tells which field it holds.
    Settings s;
    // The eight colours all differ from one another, so two swapped lines would show. The flags
    // can only be yes or no, so each is given the opposite of its default.
    s.reservedColor = 101, s.pauseColor = 1, s.borderColor = 2, s.normalColor = 3, s.highlightColor = 4;
    s.sizeColor = 5, s.dateColor = 6, s.timeColor = 8, s.sortKey = 'D', s.dirFormat = '6';
    s.screenPausing = false, s.screenClearing = true, s.separateDirs = false, s.sortDescending = true;
    s.showHidden = false, s.directWrites = false, s.snowChecking = true;
    // This starts at 2 because entry 1 belongs to the directories and keeps its <DIR>.
    for (int n = 2; n <= 30; ++n) s.entry(n) = {storedExtension(std::to_string(n)), swatch(n)};
    const std::vector<std::string> lines = linesOf(formatConfig(s));
    for (const SettingField& f : fields) {
        // The vector counts from 0 and f.line from 1. at() throws if the writer made fewer lines
        // than the table claims.
        std::string line = lines.at(size_t(f.line - 1));
        line.pop_back();  // the CR
        // What print shows differs from the file in two ways, which the next steps undo: flags are
        // yes or no instead of 1 or 0, and extension texts are quoted with their outer blanks
        // escaped.
        std::string value = printValue(s, f);
        if (f.kind() == SettingKind::flag) value = value == "yes" ? "1" : "0";
        if (f.kind() == SettingKind::extText) {
            // This drops the opening and closing quote. The loop then turns each \x20 back into a
            // blank, so "Z\x20\x20\x20\x20" would become Z and four blanks. It ends because a
            // replacement never brings in a new \x20.
            value = value.substr(1, value.size() - 2);
            for (size_t at; (at = value.find("\\x20")) != std::string::npos;) value.replace(at, 4, " ");
        }
        EXPECT_EQ(value, line) << f.name << " on line " << f.line;
    }
}

// Print writes every field, free entries included, so that its output describes a whole record and
// can be fed back through set.
TEST(SettingFields, PrintOfTheDefaultRecord) {
    // Numbers, flags and ordinary characters such as sortKey's N appear bare, while an extension
    // text is quoted even when it is empty.
    std::string want =
        "reservedColor=7\npauseColor=13\nborderColor=9\nnormalColor=11\nhighlightColor=14\nsizeColor=14\n"
        "dateColor=10\ntimeColor=12\nsortKey=N\ndirFormat=2\nscreenPausing=yes\nscreenClearing=no\n"
        "separateDirs=yes\nsortDescending=no\nshowHidden=yes\ndirectWrites=yes\nsnowChecking=no\n"
        "extColors.1.ext=\"<DIR>\"\nextColors.1.color=13\n";
    // Entries 2 to 30 are free by default, which print shows as an empty text and colour 0.
    for (int n = 2; n <= 30; ++n)
        want += "extColors." + std::to_string(n) + ".ext=\"\"\nextColors." + std::to_string(n) + ".color=0\n";
    EXPECT_EQ(printSettings(Settings{}), want);
}

// Blanks are escaped only at the two ends of a text: in "  A B " the blank between A and B stays
// as it is. Quote and backslash get a backslash, and bytes outside printable ASCII become \x with
// two capital hex digits.
TEST(SettingFields, QuotedTexts) {
    const struct {
        // This is a std::string rather than a char pointer because the last case holds a NUL, and
        // its length of 5 has to be given for the bytes after the NUL to count.
        std::string bytes, quoted;
    } cases[] = {
        {"EXE  ", "\"EXE\\x20\\x20\""},
        {"  A B ", "\"\\x20\\x20A B\\x20\""},
        {"   ", "\"\\x20\\x20\\x20\""},
        {"", "\"\""},
        {"  A", "\"\\x20\\x20A\""},
        {"\"\\", "\"\\\"\\\\\""},
        {std::string("\0\x1A\x7F\x80\xFF", 5), "\"\\x00\\x1A\\x7F\\x80\\xFF\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteText(c.bytes), c.quoted);
}

// Each case goes through the whole path from typed text to stored value to printed form. Typed
// extensions are capitalised and padded to five bytes, so exe becomes "EXE\x20\x20". Characters
// are stored in code page 437, so é becomes byte 82 hex. A blink- name adds 16 to its colour:
// blink-red is 4 + 16 = 20.
TEST(SettingFields, SetThenGetOverEveryKindOfValue) {
    const struct {
        // The pairs go in as one call, and whether an entry is complete is judged after all of
        // them, so entry 3's colour may come before its text. A pair is split at its first '=',
        // which lets a=b be a text. When a name is repeated the last value holds.
        std::vector<std::string> pairs;
        // The setting to read back afterwards and the form print gives it. An entry set by two
        // pairs appears in two cases where both halves are checked.
        std::string name, printed;
    } cases[] = {
        {{"reservedColor=-5"}, "reservedColor", "-5"},
        {{"reservedColor=32767"}, "reservedColor", "32767"},
        {{"reservedColor=-32768"}, "reservedColor", "-32768"},
        {{"reservedColor=0"}, "reservedColor", "0"},
        {{"pauseColor=1"}, "pauseColor", "1"},
        {{"borderColor=lightblue"}, "borderColor", "9"},
        {{"normalColor=LightCyan"}, "normalColor", "11"},
        {{"highlightColor=15"}, "highlightColor", "15"},
        {{"sizeColor=WHITE"}, "sizeColor", "15"},
        {{"dateColor=lightgray"}, "dateColor", "7"},
        {{"timeColor=darkgrey"}, "timeColor", "8"},
        {{"timeColor=blue"}, "timeColor", "1"},
        {{"sortKey=E"}, "sortKey", "E"},
        {{"sortKey=o"}, "sortKey", "O"},
        {{"dirFormat=6"}, "dirFormat", "6"},
        {{"dirFormat=1"}, "dirFormat", "1"},
        {{"screenPausing=no"}, "screenPausing", "no"},
        {{"screenClearing=on"}, "screenClearing", "yes"},
        {{"separateDirs=0"}, "separateDirs", "no"},
        {{"sortDescending=1"}, "sortDescending", "yes"},
        {{"showHidden=OFF"}, "showHidden", "no"},
        {{"directWrites=No"}, "directWrites", "no"},
        {{"snowChecking=YES"}, "snowChecking", "yes"},
        {{"extColors.2.ext=exe", "extColors.2.color=3"}, "extColors.2.ext", "\"EXE\\x20\\x20\""},
        {{"extColors.2.ext=exe", "extColors.2.color=3"}, "extColors.2.color", "3"},
        {{"extColors.3.color=yellow", "extColors.3.ext= a"}, "extColors.3.ext", "\"\\x20A\\x20\\x20\\x20\""},
        {{"extColors.4.ext=é", "extColors.4.color=blink-red"}, "extColors.4.ext", "\"\\x82\\x20\\x20\\x20\\x20\""},
        {{"extColors.4.ext=é", "extColors.4.color=blink-red"}, "extColors.4.color", "20"},
        {{"extColors.5.ext=─│", "extColors.5.color=31"}, "extColors.5.ext", "\"\\xC4\\xB3\\x20\\x20\\x20\""},
        {{"extColors.6.ext=\"\\x82\\\"\\\\  \"", "extColors.6.color=17"},
         "extColors.6.ext",
         "\"\\x82\\\"\\\\\\x20\\x20\""},
        {{"extColors.7.ext=TXT  ", "extColors.7.color=Blink-LightBlue"}, "extColors.7.ext", "\"TXT\\x20\\x20\""},
        {{"extColors.7.ext=TXT  ", "extColors.7.color=Blink-LightBlue"}, "extColors.7.color", "25"},
        {{"extColors.8.ext=a=b", "extColors.8.color=2"}, "extColors.8.ext", "\"A=B\\x20\\x20\""},
        // What the edit field stores of Tab, a bell and an arrow key (its NUL, then the scan code).
        {{"extColors.9.ext=a\tb", "extColors.9.color=2"}, "extColors.9.ext", "\"A\\x09B\\x20\\x20\""},
        {{"extColors.9.ext=\a", "extColors.9.color=2"}, "extColors.9.ext", "\"\\x07\\x20\\x20\\x20\\x20\""},
        {{"extColors.9.ext=\"\\x00H\\x00\\x20\\x20\"", "extColors.9.color=2"},
         "extColors.9.ext",
         "\"\\x00H\\x00\\x20\\x20\""},
        {{"extColors.9.ext=\"E\\x00X  \"", "extColors.9.color=2"}, "extColors.9.ext", "\"E\\x00X\\x20\\x20\""},
        {{"extColors.1.ext=<DIR>"}, "extColors.1.ext", "\"<DIR>\""},
        {{"extColors.1.ext=<dir>"}, "extColors.1.ext", "\"<DIR>\""},
        {{"extColors.1.ext=\"<DIR>\""}, "extColors.1.ext", "\"<DIR>\""},
        {{"extColors.1.color=blink-yellow"}, "extColors.1.color", "30"},
        {{"extColors.30.ext=Z", "extColors.30.color=15"}, "extColors.30.ext", "\"Z\\x20\\x20\\x20\\x20\""},
        {{"borderColor=1", "borderColor=2"}, "borderColor", "2"},
    };
    for (const auto& c : cases) {
        // A new default record for each case, so that no case leans on what an earlier one stored.
        Settings s;
        const Checked<bool> out = setSettings(s, c.pairs);
        EXPECT_EQ(out.reason(), "") << c.pairs[0];
        // The expected answer is worked out by comparing records, because some cases set what the
        // default already holds: lightblue is borderColor's 9 and LightCyan is normalColor's 11.
        EXPECT_EQ(changedBy(out), !(s == Settings{})) << c.pairs[0];
        EXPECT_EQ(get(s, c.name), c.printed) << c.pairs[0];
    }
}

// Each name, to a value unlike the default one (an entry's text with a colour, and so on).
TEST(SettingFields, EveryNameCanBeSet) {
    // The loop walks the table itself and picks a value by kind, so another field of a known kind
    // is covered without a new case here.
    for (const SettingField& f : settingFields()) {
        // Used only by the two extension kinds, whose text and colour have to be set together.
        const std::string entry = "extColors." + std::to_string(f.entry);
        std::vector<std::string> pairs;
        std::string want;
        switch (f.kind()) {
            case SettingKind::number: pairs = {f.name + "=-1"}, want = "-1"; break;
            // Brown is 6, which no screen colour has by default, so the change is always real.
            case SettingKind::screenColor: pairs = {f.name + "=brown"}, want = "6"; break;
            case SettingKind::character: {
                // The last allowed character is taken, or the first if the last is already the
                // default. This works as long as a field allows at least two different characters.
                const std::string_view choices = f.row->choices;
                want = choices.back() == characterOf(Settings{}, f) ? choices.front() : choices.back();
                pairs = {f.name + "=" + want};
                break;
            }
            case SettingKind::flag:
                // The wanted value is the opposite of the default, whichever that is.
                want = printValue(Settings{}, f) == "yes" ? "no" : "yes";
                pairs = {f.name + "=" + want};
                break;
            case SettingKind::extText:
                // The entry's own number serves as its text, for example extColors.12.ext=12. The
                // colour comes along because a text without one is refused.
                pairs = {f.name + "=" + std::to_string(f.entry), entry + ".color=5"};
                want = quoteText(storedExtension(std::to_string(f.entry)));
                // Entry 1 accepts no text but <DIR>, which it already holds. It therefore needs no
                // colour pair, and it is the one name whose setting changes nothing.
                if (f.entry == 1) pairs = {f.name + "=<DIR>"}, want = "\"<DIR>\"";
                break;
            case SettingKind::extColor:
                // 21 is colour 5 blinking (5 + 16), a value only extension colours accept. The
                // text X is needed since a colour alone is refused for a free entry.
                pairs = {entry + ".ext=X", f.name + "=21"}, want = "21";
                // Entry 1 already has its text, and X would be refused there.
                if (f.entry == 1) pairs = {f.name + "=21"};
                break;
        }
        Settings s;
        const Checked<bool> out = setSettings(s, pairs);
        EXPECT_EQ(out.reason(), "") << f.name;
        EXPECT_EQ(get(s, f.name), want) << f.name;
        // The change flag has to be true for every field except entry 1's text, which was set to
        // what it already held.
        EXPECT_EQ(changedBy(out), f.name != "extColors.1.ext") << f.name;
    }
}

// One record is carried through the whole test, so each expectation depends on the calls before
// it. What counts is the stored value, not its spelling.
TEST(SettingFields, SetReportsWhetherAnythingChanged) {
    Settings s;
    // All three are the defaults in another spelling: 9 is lightblue, n is stored as N, and on
    // means yes.
    EXPECT_FALSE(changedBy(setSettings(s, {"borderColor=9", "sortKey=n", "screenPausing=on"})));
    EXPECT_FALSE(changedBy(setSettings(s, {})));
    EXPECT_TRUE(changedBy(setSettings(s, {"borderColor=10"})));
    // The call before stored 10, and lightgreen is the name of 10.
    EXPECT_FALSE(changedBy(setSettings(s, {"borderColor=lightgreen"})));
    // There and back in one call leaves the record as it was.
    EXPECT_FALSE(changedBy(setSettings(s, {"sortKey=E", "sortKey=N"})));
    // The next check needs entry 2 to hold EXE, so a refusal here ends the test.
    ASSERT_EQ(setSettings(s, {"extColors.2.ext=exe", "extColors.2.color=3"}).reason(), "");
    EXPECT_FALSE(changedBy(setSettings(s, {"extColors.2.ext=EXE"}))) << "the same text, stored the same";
    EXPECT_FALSE(changedBy(setSettings(s, {"extColors.3.ext="}))) << "freeing a free entry";
}

// Freeing an entry takes its colour away together with its text, so a single pair is enough. The
// bare empty value and the quoted one mean the same.
TEST(SettingFields, EmptyTextFreesTheEntryAsClearDoes) {
    for (std::string freeing : {"extColors.2.ext=", "extColors.2.ext=\"\""}) {
        Settings s;
        // The entry is written directly in its stored form of five characters, which keeps this
        // test independent of how set stores a text.
        s.entry(2) = {"EXE  ", 21};
        const Checked<bool> out = setSettings(s, {freeing});
        EXPECT_EQ(out.reason(), "") << freeing;
        EXPECT_TRUE(changedBy(out));
        EXPECT_EQ(s.entry(2), ExtColorEntry{}) << freeing;
    }
    // A free entry as print shows it: an empty text and colour 0.
    Settings s;
    s.entry(2) = {"EXE  ", 21};
    // Colour 0 is accepted here because the same call empties the text. Without this, the lines
    // print writes for free entries could not be set again and the round trips below would fail.
    EXPECT_EQ(setSettings(s, {"extColors.2.ext=\"\"", "extColors.2.color=0"}).reason(), "");
    EXPECT_EQ(s.entry(2), ExtColorEntry{});
}

// The expected messages are compared in full, so any change of wording in the program has to be
// repeated in these texts. Neither 0 nor black is in the list, as a screen colour starts at 1.
const std::string screenColors =
    "1 to 15, or blue, green, cyan, red, magenta, brown, lightgrey, darkgrey, lightblue, lightgreen, "
    "lightcyan, lightred, lightmagenta, yellow, white";
// The entry number is needed because the message ends by naming the pair that would make colour 0
// acceptable for that entry.
std::string extColorsAllowed(int n) {
    return "1 to 15, 17 to 31 (blinking), or blue, green, cyan, red, magenta, brown, lightgrey, darkgrey, "
           "lightblue, lightgreen, lightcyan, lightred, lightmagenta, yellow, white, each also as blink-NAME; "
           "0 only with extColors." +
           std::to_string(n) + ".ext= (a free entry)";
}
// Both halves may be valid on their own here, so the message names the entry as a whole rather
// than a refused value, and offers both ways out: adding the colour or freeing the entry.
std::string textWithoutColor(int n) {
    const std::string e = "extColors." + std::to_string(n);
    return e + ": a text without a colour; give " + e + ".color too (1 to 15 or 17 to 31), or free the entry with " +
           e + ".ext=";
}
// The advice says "alone" because an empty text given together with a colour, as in ext= and
// color=3, ends in this same refusal.
std::string colorWithoutText(int n) {
    const std::string e = "extColors." + std::to_string(n);
    return e + ": a colour without a text; give " + e + ".ext too, or free the entry with " + e + ".ext= alone";
}
// Used for what set refuses and also for what checkSettings reports, which share this list of
// allowed texts.
const std::string extTexts =
    "1 to 3 characters as typed in the edit field, not only blanks; the quoted 5-character form as printed; "
    "or nothing, to free the entry";

// A refusal is a single line that names the setting, shows the value with its control bytes
// escaped, and says what is allowed. A misspelt name close to a real one gets a suggestion
// (bordrcolor), while a distant one (fooColor) is pointed to the help.
TEST(SettingFields, RefusalsNameTheAllowedValuesAndChangeNothing) {
    const struct {
        // Where the case is about a bad text in entry 2, a valid colour 3 is given too, so that
        // the refusal comes from the text and not from a missing colour.
        std::vector<std::string> pairs;
        std::string error;
    } cases[] = {
        {{"fooColor=1"}, "unknown setting \"fooColor\"; doduv --help and man doduv list every name"},
        {{"extColors.31.ext=EXE"}, "unknown setting \"extColors.31.ext\": extColors has entries 1 to 30, not 31"},
        {{"bordrcolor=9"}, "unknown setting \"bordrcolor\"; did you mean borderColor?"},
        {{"borderColor"}, "\"borderColor\" is not NAME=VALUE"},
        {{"borderColor=0"}, "borderColor: \"0\" is not a screen colour; allowed: " + screenColors},
        {{"borderColor=16"}, "borderColor: \"16\" is not a screen colour; allowed: " + screenColors},
        // 65537 would be 1 in 16 bits.
        {{"borderColor=65537"}, "borderColor: \"65537\" is not a screen colour; allowed: " + screenColors},
        {{"borderColor=black"}, "borderColor: \"black\" is not a screen colour; allowed: " + screenColors},
        {{"borderColor=blink-red"}, "borderColor: \"blink-red\" is not a screen colour; allowed: " + screenColors},
        {{"pauseColor= 9"}, "pauseColor: \" 9\" is not a screen colour; allowed: " + screenColors},
        {{"timeColor="}, "timeColor: \"\" is not a screen colour; allowed: " + screenColors},
        {{"sortKey=X"},
         "sortKey: \"X\" is not a sort key; allowed: N (name), E (extension), S (size), D (date), O (no sorting)"},
        {{"sortKey=NE"},
         "sortKey: \"NE\" is not a sort key; allowed: N (name), E (extension), S (size), D (date), O (no sorting)"},
        {{"dirFormat=4"}, "dirFormat: \"4\" is not a directory format; allowed: 1, 2, 3 or 6 (columns)"},
        {{"screenPausing=maybe"},
         "screenPausing: \"maybe\" is not yes or no; allowed: yes, no, on, off, true, false, 1, 0"},
        {{"reservedColor=32768"}, "reservedColor: \"32768\" is not a 16-bit number; allowed: -32768 to 32767"},
        {{"reservedColor=$0C"}, "reservedColor: \"$0C\" is not a 16-bit number; allowed: -32768 to 32767"},
        {{"extColors.2.ext=ABCD", "extColors.2.color=3"},
         "extColors.2.ext: \"ABCD\" is longer than the 3 characters the edit field takes; allowed: " + extTexts},
        {{"extColors.2.ext=   ", "extColors.2.color=3"},
         "extColors.2.ext: \"   \" is only blanks; allowed: " + extTexts},
        {{"extColors.2.ext=─│─", "extColors.2.color=3"},
         "extColors.2.ext: \"─│─\" is the edit field's cancel mark; allowed: " + extTexts},
        {{"extColors.2.ext=€", "extColors.2.color=3"},
         "extColors.2.ext: \"€\" holds a character the edit field cannot take; allowed: " + extTexts},
        // Keys the field acts on or ignores: Escape, Backspace, Enter, LF (Enter in a terminal), Ctrl-Z.
        {{"extColors.2.ext=A\x1B", "extColors.2.color=3"},
         "extColors.2.ext: \"A\\x1b\" holds byte 27 (Escape), which cancels the edit field; allowed: " + extTexts},
        {{"extColors.2.ext=\x08", "extColors.2.color=3"},
         "extColors.2.ext: \"\\x08\" holds byte 8 (Backspace), which erases in the edit field; allowed: " + extTexts},
        {{"extColors.2.ext=A\rB", "extColors.2.color=3"},
         "extColors.2.ext: \"A\\rB\" holds byte 13 (CR, Enter), which ends the edit field; allowed: " + extTexts},
        {{"extColors.2.ext=A\nB", "extColors.2.color=3"},
         "extColors.2.ext: \"A\\nB\" holds byte 10 (LF, Ctrl-J), which acts as Enter in the edit field; allowed: " +
             extTexts},
        {{"extColors.2.ext=\"A\\x1A   \"", "extColors.2.color=3"},
         "extColors.2.ext: \"\\\"A\\\\x1A   \\\"\" holds byte 26 (Ctrl-Z), which the edit field ignores, as VX's "
         "reading of the file stops there; allowed: " +
             extTexts},
        {{"extColors.2.ext=\xFF", "extColors.2.color=3"},
         "extColors.2.ext: \"\\xff\" is not UTF-8; allowed: " + extTexts},
        // An overlong form of 'A' is no way to type it.
        {{"extColors.2.ext=\xC1\x81", "extColors.2.color=3"},
         "extColors.2.ext: \"\\xc1\\x81\" is not UTF-8; allowed: " + extTexts},
        {{"extColors.2.ext=\"EXE\"", "extColors.2.color=3"},
         "extColors.2.ext: \"\\\"EXE\\\"\" has 3 characters, not 5; allowed: " + extTexts},
        {{"extColors.2.ext=\"exe  \"", "extColors.2.color=3"},
         "extColors.2.ext: \"\\\"exe  \\\"\" holds byte 101 (e), a small letter, which the edit field stores as a "
         "capital; allowed: " +
             extTexts},
        {{"extColors.2.ext=\"ABCDE\"", "extColors.2.color=3"},
         "extColors.2.ext: \"\\\"ABCDE\\\"\" does not end in the blanks the editor adds to 3 typed characters; "
         "allowed: " +
             extTexts},
        {{"extColors.2.ext=\"A\\q   \"", "extColors.2.color=3"},
         "extColors.2.ext: \"\\\"A\\\\q   \\\"\" is not a quoted text (\\\" \\\\ and \\xHH are its escapes); "
         "allowed: " +
             extTexts},
        {{"extColors.1.ext=EXE"}, "extColors.1.ext: \"EXE\" is not <DIR>; allowed: <DIR> only, the directories' entry"},
        {{"extColors.1.ext="}, "extColors.1.ext: \"\" is not <DIR>; allowed: <DIR> only, the directories' entry"},
        {{"extColors.2.ext=EXE"}, textWithoutColor(2)},
        {{"extColors.2.color=5"}, colorWithoutText(2)},
        {{"extColors.2.ext=", "extColors.2.color=3"}, colorWithoutText(2)},
        {{"extColors.2.ext=EXE", "extColors.2.color=0"}, textWithoutColor(2)},
        {{"extColors.3.ext=EXE", "extColors.3.color=16"},
         "extColors.3.color: \"16\" is not an extension colour; allowed: " + extColorsAllowed(3)},
        {{"extColors.3.ext=EXE", "extColors.3.color=65537"},
         "extColors.3.color: \"65537\" is not an extension colour; allowed: " + extColorsAllowed(3)},
        {{"extColors.3.ext=EXE", "extColors.3.color=32"},
         "extColors.3.color: \"32\" is not an extension colour; allowed: " + extColorsAllowed(3)},
        {{"extColors.3.ext=EXE", "extColors.3.color=black"},
         "extColors.3.color: \"black\" is not an extension colour; allowed: " + extColorsAllowed(3)},
        {{"extColors.3.ext=EXE", "extColors.3.color=blink-black"},
         "extColors.3.color: \"blink-black\" is not an extension colour; allowed: " + extColorsAllowed(3)},
        {{"extColors.1.color=0"}, "extColors.1: entry 1 cannot be free; allowed: a colour 1 to 15 or 17 to 31"},
        // All or none: the good pair before the bad one is not applied either.
        {{"borderColor=1", "sortKey=X"},
         "sortKey: \"X\" is not a sort key; allowed: N (name), E (extension), S (size), D (date), O (no sorting)"},
        {{"borderColor=1", "extColors.4.ext=EXE"}, textWithoutColor(4)},
    };
    // Every case has to be refused, with exactly the expected message, and must leave the default
    // record untouched.
    for (const auto& c : cases) {
        Settings s;
        const Checked<bool> out = setSettings(s, c.pairs);
        EXPECT_EQ(out.reason(), c.error) << c.pairs[0];
        EXPECT_FALSE(out);
        // The whole record is compared, which is what proves all or none: after borderColor=1 and
        // sortKey=X, borderColor must still be 9.
        EXPECT_EQ(s, Settings{}) << c.pairs[0];
        // This holds even for the value with a line feed in it, since the message shows that byte
        // as \n.
        EXPECT_EQ(out.reason().find('\n'), std::string::npos);
    }
}

// Print applied by set to the default record must give the record back, field for field.
void expectRoundTrip(const Settings& s, const std::string& what) {
    // The record must lie within every domain, because set would refuse its printed lines
    // otherwise. front() is reached only when the check fails, and so only when the list has
    // something in it. A failed ASSERT leaves this helper, not the calling test, so later records
    // are still tried.
    ASSERT_TRUE(checkSettings(s).empty()) << what << ": " << checkSettings(s).front().report();
    Settings fromDefault;
    // All 77 printed lines go in as one call. Free entries depend on that, as their colour 0 is
    // accepted only beside an empty text.
    const Checked<bool> out = setSettings(fromDefault, linesOf(printSettings(s)));
    EXPECT_EQ(out.reason(), "") << what;
    // For the default record this demands "nothing changed" although every field was set.
    EXPECT_EQ(changedBy(out), !(s == Settings{})) << what;
    EXPECT_EQ(fromDefault, s) << what;
    // The written files are compared as well, which would show a difference that comparing the
    // records overlooks.
    EXPECT_EQ(formatConfig(fromDefault), formatConfig(s)) << what;
}

TEST(SettingFields, RoundTripOfTheDefaultRecordAndTheLoadedDefaultFile) {
    expectRoundTrip(Settings{}, "default record");
    expectRoundTrip(parseConfig(newFileConfig(), "VX.CFG"), "default file");
}

TEST(SettingFields, RoundTripOverEveryInDomainValueOfEveryField) {
    const std::vector<Settings> records = recordsOfEveryValue();
    // The index goes into the message because it is the only way to tell which of the records
    // failed.
    for (size_t k = 0; k < records.size(); ++k) expectRoundTrip(records[k], "record " + std::to_string(k));
}

TEST(SettingFields, RoundTripOfEveryByteTheEditFieldTakes) {
    // Both groups share one loop body: single bytes, and extended keys, which are stored as a NUL
    // followed by a scan code. The label says which group a failing index belongs to.
    for (const auto& [what, records] :
         {std::pair{"bytes", recordsOfEveryExtensionByte()}, std::pair{"extended keys", recordsOfEveryExtendedKey()}})
        for (size_t k = 0; k < records.size(); ++k)
            expectRoundTrip(records[k], std::string(what) + ", record " + std::to_string(k));
}

// A file as hand editing or another program leaves it.
std::string outOfDomainFile() {
    std::vector<std::string> lines = defaultLines();
    lines = withLine(lines, 2, "-31073");  // reservedColor: any number is its domain
    lines = withLine(lines, 4, "0");       // borderColor
    lines = withLine(lines, 8, "20");      // dateColor
    lines = withLine(lines, 10, "X");      // sortKey
    lines = withLine(lines, 11, "\x1A");   // dirFormat: Ctrl-Z, as a file that ends early gives it
    lines = withLine(lines, 28, "0");      // entry 1 without a colour
    // The length is given explicitly so that the NUL becomes part of the line. The text then has
    // three characters where five are needed.
    lines = withLine(lines, 31, std::string("EX\0", 3));
    lines = withLine(lines, 32, "5");
    lines = withLine(lines, 33, "abc  ");  // lower case: never typed
    lines = withLine(lines, 34, "3");
    lines = withLine(lines, 35, "EXE  ");  // a text with colour 0
    lines = withLine(lines, 37, "");
    lines = withLine(lines, 38, "7");  // a colour with no text
    lines = withLine(lines, 39, "TXT  ");
    // 16 falls in the gap between the plain colours, 1 to 15, and the blinking ones, 17 to 31.
    lines = withLine(lines, 40, "16");
    // Four bytes, one short of a stored text, chosen so that print has to escape every one of
    // them.
    lines = withLine(lines, 41, "\"\\\x7F\xFF");
    lines = withLine(lines, 42, "2");
    return fileOf(lines);
}

TEST(SettingFields, OutOfDomainValuesPrintAsReadAndCheckNamesEachWithItsLine) {
    // The reader accepts values outside their domains and keeps them as they are. Finding them is
    // left to checkSettings.
    const Settings s = parseConfig(outOfDomainFile(), "VX.CFG");
    const std::vector<std::string> printed = linesOf(printSettings(s));
    // Each text must match a whole printed line. A character setting is quoted only when it cannot
    // be shown as it is: X stays bare, while Ctrl-Z becomes "\x1A".
    for (const char* line : {"reservedColor=-31073", "borderColor=0", "dateColor=20", "sortKey=X",
                             "dirFormat=\"\\x1A\"", "extColors.1.color=0", "extColors.3.ext=\"EX\\x00\"",
                             "extColors.4.ext=\"abc\\x20\\x20\"", "extColors.5.color=0", "extColors.6.ext=\"\"",
                             "extColors.6.color=7", "extColors.7.color=16", "extColors.8.ext=\"\\\"\\\\\\x7F\\xFF\""})
        EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line;

    std::vector<std::string> reports;
    // The reports are gathered into one list so that their order, their number and their wording
    // are checked together.
    for (const DomainProblem& p : checkSettings(s)) reports.push_back(p.report());
    // Reports come in file order, at most one for each field. Entry 8 is reported for its length
    // alone, and entry 4 for its first small letter alone. When text and colour do not fit
    // together the colour's line is named, as for entries 5 and 6. Neither reservedColor nor entry
    // 3's valid colour may appear.
    const std::vector<std::string> want = {
        "line 4: borderColor=0: not a screen colour; allowed: 1 to 15",
        "line 8: dateColor=20: not a screen colour; allowed: 1 to 15",
        "line 10: sortKey=X: not a sort key; allowed: N (name), E (extension), S (size), D (date), O (no sorting)",
        "line 11: dirFormat=\"\\x1A\": not a directory format; allowed: 1, 2, 3 or 6 (columns)",
        "line 28: extColors.1.color=0: not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 "
        "(blinking)",
        "line 31: extColors.3.ext=\"EX\\x00\": has 3 characters, not 5; allowed: " + extTexts,
        "line 33: extColors.4.ext=\"abc\\x20\\x20\": holds byte 97 (a), a small letter, which the edit field stores "
        "as a capital; allowed: " +
            extTexts,
        "line 36: extColors.5.color=0: not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 "
        "(blinking)",
        "line 38: extColors.6.color=7: a free entry (no text) has colour 0",
        "line 40: extColors.7.color=16: not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 "
        "(blinking)",
        "line 41: extColors.8.ext=\"\\\"\\\\\\x7F\\xFF\": has 4 characters, not 5; allowed: " + extTexts,
    };
    EXPECT_EQ(reports, want);
    EXPECT_TRUE(checkSettings(Settings{}).empty());
}

// Set judges only the settings it is given, so a record with bad values elsewhere can still be
// changed, and those values are written back exactly as they were read.
TEST(SettingFields, SettingOneValueKeepsTheOthersAsRead) {
    const std::string file = outOfDomainFile();
    Settings s = parseConfig(file, "VX.CFG");
    ASSERT_EQ(setSettings(s, {"pauseColor=yellow"}).reason(), "");
    std::vector<std::string> lines = linesOf(file);
    // Yellow is 14. The CR stays because linesOf leaves it at the end of each line.
    lines[2] = "14\r";  // line 3
    std::vector<std::string> written = linesOf(formatConfig(s));
    written[26] = lines[26];  // line 27: the loaded <DIR> in place of the file's empty line
    // With those two lines accounted for, every other line must match the file byte for byte, the
    // out-of-domain ones included.
    EXPECT_EQ(written, lines);
    // An entry set whole keeps nothing of what it held; one whose colour alone is set keeps its text.
    ASSERT_EQ(setSettings(s, {"extColors.5.color=9", "extColors.3.ext=com", "extColors.3.color=1"}).reason(), "");
    // Entry 5 already had a text and lacked only a colour, so giving the colour alone completes
    // it.
    EXPECT_EQ(s.entry(5), (ExtColorEntry{"EXE  ", 9}));
    // Both the three-character text and the colour 5 that the file gave this entry are gone, and
    // com is stored capitalised and padded.
    EXPECT_EQ(s.entry(3), (ExtColorEntry{"COM  ", 1}));
    // Still the bad value from the file, after two successful calls that did not name it.
    EXPECT_EQ(s.borderColor, 0);
}

// The character that stands for a byte in the JSON form, by the rule the header gives.
long jsonPoint(int b) { return (b < 32 || b == 127) ? b : b == 255 ? 0xA0 : long(cp437ToUnicode[size_t(b)]); }

// The reverse of jsonPoint, for numbers separated by blanks: "69 88 69" gives EXE and "160" gives
// byte 255. An empty string gives no bytes. A number that stands for no byte becomes a question
// mark, which then shows up in the caller's comparison.
std::string bytesOfCodePoints(std::string_view numbers) {
    std::string out;
    std::istringstream in{std::string(numbers)};
    for (long p; in >> p;) {
        int byte = -1;
        // The search runs over all 256 bytes without stopping, so if two shared a character the
        // higher one would win. The last test in this file relies on that to detect sharing.
        for (int b = 0; b < 256; ++b)
            if (jsonPoint(b) == p) byte = b;
        out += byte < 0 ? '?' : char(byte);
    }
    return out;
}

// Python's json module reads the object and writes it back as NAME=VALUE lines, with each
// text as the numbers of its characters; those, mapped back to bytes, must be the record's.
TEST(SettingFields, JsonParsesAndHoldsTheSameValues) {
    // The shell prints a path only if python3 is found, so empty output means the test cannot run
    // here and is skipped instead of failing.
    if (shell("command -v python3").empty()) DODUV_SKIP("python3 is not installed");
    const std::string json = temporaryFile("doduv-json"), script = json + ".py";
    // In the script bool is tested before int because Python's bool is a kind of int, and True
    // would otherwise come out as "True" instead of yes. Reading the file as ASCII makes any raw
    // byte above 127 an error. The assert demands 30 entries with exactly the two keys.
    TempDir::write(script,
                   "import json, sys\n"
                   "def v(x):\n"
                   "    if isinstance(x, bool): return 'yes' if x else 'no'\n"
                   "    if isinstance(x, int): return str(x)\n"
                   "    return ' '.join(str(ord(c)) for c in x)\n"
                   "o = json.load(open(sys.argv[1], encoding='ascii'))\n"
                   "for k, x in o.items():\n"
                   "    if k != 'extColors': print(k + '=' + v(x))\n"
                   "assert len(o['extColors']) == 30 and all(sorted(e) == ['color', 'ext'] for e in o['extColors'])\n"
                   "for n, e in enumerate(o['extColors'], 1):\n"
                   "    print('extColors.%d.ext=%s' % (n, v(e['ext'])))\n"
                   "    print('extColors.%d.color=%s' % (n, v(e['color'])))\n");
    // The second record shows that the JSON form also carries values outside their domains, such
    // as a text with a NUL in it.
    for (const Settings& s : {Settings{}, parseConfig(outOfDomainFile(), "VX.CFG")}) {
        TempDir::write(json, settingsJson(s));
        // Error output is merged in, so if Python fails its last line becomes the message of the
        // size check below.
        const std::vector<std::string> got = linesOf(shell("python3 " + script + " " + json + " 2>&1"));
        // The counts must agree before the loop uses the same index for both the output and the
        // table.
        ASSERT_EQ(got.size(), settingFields().size()) << (got.empty() ? "" : got.back());
        for (size_t i = 0; i < got.size(); ++i) {
            const SettingField& f = settingFields()[i];
            const size_t eq = got[i].find('=');
            // Names are compared position by position, so the JSON object has to list its settings
            // in the table's order.
            ASSERT_EQ(got[i].substr(0, eq), f.name);
            const std::string value = got[i].substr(eq + 1);
            // Texts and characters arrive as code point numbers and are turned back into bytes
            // first. Texts are then quoted on both sides, which keeps unprintable bytes readable
            // in a failure message. Numbers and flags already have the form print gives them.
            if (f.kind() == SettingKind::extText)
                EXPECT_EQ(quoteText(bytesOfCodePoints(value)), quoteText(s.entry(f.entry).ext)) << f.name;
            else if (f.kind() == SettingKind::character)
                EXPECT_EQ(bytesOfCodePoints(value), std::string(1, char(characterOf(s, f)))) << f.name;
            else
                EXPECT_EQ(value, printValue(s, f)) << f.name;
        }
    }
    std::remove(json.c_str());
    std::remove(script.c_str());
}

TEST(SettingFields, JsonIsAsciiAndItsCharactersStandForOneByteEach) {
    std::string all;
    // One text holding each byte value once, in order, so neighbouring bytes can be looked for as
    // pieces of the output below.
    for (int b = 0; b < 256; ++b) all += char(b);
    Settings s;
    s.entry(2).ext = all;  // no file holds this, but the form must take any bytes
    const std::string json = settingsJson(s);
    // Only printable ASCII and line feeds may appear, so even byte 127 has to be escaped. The cast
    // matters where char is signed, since a byte such as 0xC7 would be negative there.
    EXPECT_EQ(
        std::count_if(json.begin(), json.end(), [](char c) { return uint8_t(c) >= 127 || (c < 32 && c != '\n'); }), 0);
    // The pieces cover the start of the text, the quote and the backslash, the step from 127 to
    // the first two code page characters (U+00C7 and U+00FC), and the end, where byte 255 is
    // U+00A0.
    for (const char* piece : {"{\"ext\": \"\\u0000\\u0001", " !\\\"#", "[\\\\]", "~\\u007F\\u00C7\\u00FC",
                              "\\u25A0\\u00A0\", \"color\": 0}"})
        EXPECT_NE(json.find(piece), std::string::npos) << piece;
    // Each byte is sent to its character and back. If two bytes shared one, the lower of them
    // would return as the higher and fail here.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(bytesOfCodePoints(std::to_string(jsonPoint(b))), std::string(1, char(b)))
            << "byte " << b << " shares its character";
}

}  // namespace
}  // namespace doduv::test
