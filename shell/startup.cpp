// The start-up and shut-down sequence of one run, with the notices about a new default
// file and about one that cannot be saved, each closed by a key, and the version of the
// record that a way out other than the quit prompt keeps.
#include "shell/startup.h"

#include "config/config_file.h"
#include "editors/sample_screen.h"
#include "ending/end_steps.h"
#include "ending/ending_signals.h"
#include "ending/program_exit.h"
#include "screen/cell_helpers.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "settings/config_writer.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"
#include "storage/rescue_copy.h"

namespace doduv {

namespace {

// A notice's first line, centred on the cursor's row, and the focus on its first cell.
void writeFirstLine(Console& con, std::string_view line) {
    con.setFocus(centeredColumn(line), con.cursorY());
    writeCentered(con, line);
}

// Written from wherever the cursor stands, in the start-up colours, before the
// screen is first cleared: rows follow the cursor, columns come from centring.
void showNewFileNotice(Console& con) {
    con.restoreStartColors();
    con.putLine("");
    con.putLine("");
    writeFirstLine(con, "A Default Configuration File (VX.CFG) Has Been Created In The Current");
    con.putLine("");
    writeCentered(con, " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory ");
    con.putLine("");
    writeCentered(con, "That Is Located In Your PATH Statement.");
    con.putLine("");
}

// A notice's one key, any key, kept as read; a click closes it too.
void waitForNoticeKey(Program& p) {
    const ClickKeysScope clicks(p.console, closingClickKeys);
    p.lastKey = p.console.readKeyByte();
}

}  // namespace

void showUnwritableNotice(Console& con, Unwritable why) {
    const char* reason = why == Unwritable::readOnlyFileSystem ? "Its File System Is Read-Only."
                         : why == Unwritable::notPermitted     ? "It Is Immutable Or Append-Only."
                                                               : "Permission Denied.";
    con.restoreStartColors();
    con.putLine("");
    con.putLine("");
    writeFirstLine(con, std::string("The Configuration File Cannot Be Written: ") + reason);
    con.putLine("");
    writeCentered(con, "You May Still Edit It, But Changes You Save Will Go To A Rescue Copy");
    con.putLine("");
    writeCentered(con, "Named When You Exit DODUV; The File Itself Will Stay As It Is.");
    con.putLine("");
}

void loadSettings(Program& p, EditedFile& file) {
    LoadedConfig loaded = file.named ? std::move(*file.named) : loadConfig(*file.files);
    file.named.reset();
    if (loaded.created) {
        showNewFileNotice(p.console);
        waitForNoticeKey(p);
    }
    file.configPath = std::move(loaded.path);
    file.asRead = std::move(loaded.asRead);
    p.settings = loaded.settings;
    // A new file is this user's own, but the umask may have left it read-only for them.
    const Unwritable why = file.configPath.empty() ? Unwritable::no : whyUnwritable(file.configPath);
    if (why != Unwritable::no) {
        showUnwritableNotice(p.console, why);
        waitForNoticeKey(p);
    }
}

int runProgram(Program& p, EditedFile& file, std::string& message) {
    Console& con = p.console;
    int code = 0;
    try {
        con.breakCheck(false);
        hideCursor(con);
        loadSettings(p, file);
        UnsavedVersion version(p, file.configPath);
        con.clearScreen();
        drawTitleScreen(p);
        sampleSizes(p);
        runMainMenu(p, file);
        // Answered: saved, or left unsaved by the user's own choice.
        dropUnsavedVersion();
        showCursor(con);
        con.restoreStartColors();
        con.clearScreen();
        if (!file.saveNote.empty()) message = "doduv: " + file.saveNote;
    } catch (const ProgramExit& e) {
        message = e.message;
        code = e.code;
    }
    return code;
}

UnsavedVersion::UnsavedVersion(Program& p, const std::string& configPath)
    : p_(p), loaded_(p.settings), formatted_(p.settings) {
    prepareUnsavedCopy(configPath);
    p.console.beforeEachKey([this] { follow(); });
    p.console.terminal().watchUnsavedChanges([this] { return unsaved_; });
}

UnsavedVersion::~UnsavedVersion() {
    p_.console.beforeEachKey(nullptr);
    p_.console.terminal().watchUnsavedChanges(nullptr);
}

void UnsavedVersion::follow() {
    if (p_.settings == formatted_) return;
    formatted_ = p_.settings;
    unsaved_ = formatted_ != loaded_;
    if (unsaved_)
        holdUnsavedVersion(formatConfig(formatted_));
    else
        dropUnsavedVersion();
}

UnsavedCopyAtEnd::UnsavedCopyAtEnd(const char*& clause) : clause_(clause) { setRescueStep(writeUnsavedCopy); }

UnsavedCopyAtEnd::~UnsavedCopyAtEnd() {
    const EndingSignalsHeld held;
    clause_ = writeUnsavedCopy(true);
}

}  // namespace doduv
