// The start-up and shut-down sequence of one run, and what every way out of it does with
// changes not saved.
#pragma once

#include "editors/program.h"
#include "shell/edited_file.h"
#include "storage/unwritable.h"

namespace doduv {

// Fills the settings from VX.CFG (or from the file already read for the command line),
// and file with where it was and what was read; when the default file had to be made,
// tells the user so and waits for a key first, and so it does when the file cannot be saved.
void loadSettings(Program& p, EditedFile& file);

// The notice that changes cannot reach the file, why, and where they go instead:
// written from the cursor in the start-up colours, as the new file's notice is.
void showUnwritableNotice(Console& con, Unwritable why);

// Runs the program to its end and returns the exit code; a stop's one-line report, or
// on an ordinary end the save's note, if any, goes into message for the caller to print
// once the terminal is back. From the load to the answer of "Save Changes?", the record
// as it stands before each key read is held for the way out whenever it differs from what
// was loaded (storage/rescue_copy.h).
int runProgram(Program& p, EditedFile& file, std::string& message);

// The record as a way out must keep it, from the load on, for as long as this lives:
// formatted again only when it changed since it was last, and held only while it differs
// from what was loaded, for a rescue copy beside configPath. The console runs follow()
// before every key read, and the terminal asks whether anything is unsaved before a way
// out of its own.
class UnsavedVersion {
   public:
    UnsavedVersion(Program& p, const std::string& configPath);
    ~UnsavedVersion();
    UnsavedVersion(const UnsavedVersion&) = delete;
    UnsavedVersion& operator=(const UnsavedVersion&) = delete;

   private:
    void follow();

    Program& p_;
    const Settings loaded_;
    Settings formatted_;
    bool unsaved_ = false;
};

// Whichever way the run is left, the version still held when this ends goes to its
// rescue copy (ending signals held meanwhile, so that their handler writes no second
// one), and clause gets what the report adds. From its making on, that copy is also the end
// steps' rescue (ending/end_steps.h), for the ways out that cannot unwind; a signal that
// comes once it is written names it too. Made just after the terminal session, so that it
// ends first: a signal meanwhile still finds the terminal to put back.
class UnsavedCopyAtEnd {
   public:
    explicit UnsavedCopyAtEnd(const char*& clause);
    ~UnsavedCopyAtEnd();
    UnsavedCopyAtEnd(const UnsavedCopyAtEnd&) = delete;
    UnsavedCopyAtEnd& operator=(const UnsavedCopyAtEnd&) = delete;

   private:
    const char*& clause_;
};

}  // namespace doduv
