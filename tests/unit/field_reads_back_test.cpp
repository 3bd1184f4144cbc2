// What the editors store reads back: every byte, and every extended key (its NUL and scan
// code), typed into the Edit Extension field, stored by the picker, saved with Y and read
// back from the file, gives the record the run held; and --check finds nothing in it but a
// LF, which the field stores as a PC's keyboard types it, but no terminal brings it there.
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "settings/setting_fields.h"
#include "shell/startup.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/setting_records.h"

namespace doduv::test {
namespace {

// One run: Filename Colors, Right to entry 2, Enter, the keys into the field, then Enter
// for the field and for the picker, and a way out whatever state the keys left: Escapes
// (which the quit prompt ignores) and Y. Returns the record the run held at its end.
Settings typedIntoTheField(const std::string& keys, const Settings& start = Settings{}) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(defaultLines()));
    TestProgram t(key::down + key::down + key::enter + key::right + key::enter + keys + key::enter + key::enter +
                  key::escape + key::escape + key::escape + key::escape + "y");
    t.program.settings = start;
    std::string message;
    EXPECT_EQ(runProgram(t.program, t.file, message), 0) << message;
    const Settings held = t.program.settings;
    EXPECT_EQ(loadConfigAt("VX.CFG").settings, held) << "keys " << ::testing::PrintToString(keys);
    const std::vector<DomainProblem> problems = checkSettings(held);
    if (keys.find('\n') == std::string::npos) {
        EXPECT_TRUE(problems.empty()) << problems.front().report();
    } else {
        EXPECT_EQ(problems.size(), 1u);
        EXPECT_EQ(
            problems.at(0).report().rfind("line 29: extColors.2.ext=\"\\x0AZ\\x20\\x20\\x20\": holds byte 10 (LF", 0),
            0u)
            << problems.at(0).report();
    }
    return held;
}

TEST(FieldReadsBack, EveryByteTypedIntoTheField) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const Settings held = typedIntoTheField(std::string{char(b), 'z'});
        const uint8_t upper = upperCase(uint8_t(b));
        // Enter and Escape end the field with nothing stored; Backspace and Ctrl-Z leave the Z.
        std::string want = storedExtension(std::string{char(upper), 'Z'});
        if (b == keyEnter || b == keyEscape) want = "";
        if (b == keyBackspace || b == 26) want = storedExtension("Z");
        EXPECT_EQ(held.entry(2).ext, want);
    }
}

TEST(FieldReadsBack, EveryExtendedKeyTypedIntoTheField) {
    for (uint8_t code : extendedScanCodes()) {
        SCOPED_TRACE(int(code));
        // Both bytes stored; or, third in the field, only the NUL, its scan code left to the picker.
        EXPECT_EQ(typedIntoTheField(extendedKey(code)).entry(2).ext, storedExtension(extendedKey(code)));
        EXPECT_EQ(typedIntoTheField("ab" + extendedKey(code)).entry(2).ext.substr(0, 3), std::string("AB\0", 3));
    }
}

}  // namespace
}  // namespace doduv::test
