#include "screen/program_exit.h"

namespace doduv {

void exitProgram(int code) { throw ProgramExit{code, {}}; }
void failProgram(int code, std::string message) { throw ProgramExit{code, std::move(message)}; }
void failWithCode(int code, const std::string& what) {
    failProgram(code, "doduv: " + what + " (error " + std::to_string(code) + ")");
}
void failInternal(const std::string& what) { failProgram(internalErrorExit, "doduv: internal error: " + what); }

}  // namespace doduv
