// How the process ends, every way, and what an end that cannot unwind does first.
//
//   an ordinary end, or a stop with a report
//       a return, or a ProgramExit (program_exit.h) thrown, up to main: every destructor on
//       the way puts back what it holds, the terminal session last; exit_codes.h's code.
//   memory run out
//       std::bad_alloc up to main the same way, while the reserve lasts (out_of_memory.h);
//       past that, the end steps, one line and the code of memory run out, at once.
//   an ending or a fault signal
//       the end steps, one line when they kept changes aside, and death by that signal
//       (ending_signals.h).
//
// The end steps, in this order, each async-signal-safe:
//   1. the file a save, a creation or a rescue copy has not finished is removed (unfinished_file.h);
//   2. what the user sees is put back: the restore registered (the terminal session's, while it lasts);
//   3. the changes not saved are written aside: the rescue registered (the editor's), which
//      gives the clause the last line adds.
// Each layer registers its own step here; the ending room calls none by name.
#pragma once

namespace doduv {

// nullptr: none.
void setRestoreStep(void (*restore)() noexcept);
// sync: the copy may wait for the disk, which a signal's handler must not. The clause the
// report adds ("; your changes are in PATH"), "" when there was nothing to keep. nullptr: none.
void setRescueStep(const char* (*rescue)(bool sync) noexcept);

// The three steps, in order; the rescue's clause. Async-signal-safe.
const char* runEndSteps(bool sync) noexcept;

}  // namespace doduv
