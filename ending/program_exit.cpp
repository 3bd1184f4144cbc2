/*
 * Builds failure reports and throws them as a ProgramExit, and also writes reports directly for
 * stops that cannot unwind. reportWithClause matches the exact suffix failWithCode appends, so the
 * two must change together.
 */
#include "ending/program_exit.h"

#include <unistd.h>

#include <cerrno>

#include "base/report_escaping.h"

namespace doduv {

void failProgram(int code, std::string message) { throw ProgramExit{code, std::move(message)}; }
void failWithCode(int code, const std::string& what) {
    failProgram(code, "doduv: " + escapedForReport(what) + " (error " + std::to_string(code) + ")");
}
void failInternal(const std::string& what) {
    failProgram(internalErrorExit, "doduv: internal error: " + escapedForReport(what));
}

std::string reportWithClause(const std::string& report, int code, std::string_view clause) {
    const std::string ending = " (error " + std::to_string(code) + ")";
    // The suffix must carry this same code: a report ending in " (error 12)" passed with code 5
    // gets the clause at its very end.
    const size_t at =
        report.size() >= ending.size() && report.ends_with(ending) ? report.size() - ending.size() : report.size();
    return report.substr(0, at) + std::string(clause) + report.substr(at);
}

void writeReportAtOnce(std::initializer_list<std::string_view> pieces) noexcept {
    for (std::string_view piece : pieces)
        while (!piece.empty()) {
            // write may take only part of a piece, so the loop offers the rest again.
            const ssize_t n = write(STDERR_FILENO, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            piece.remove_prefix(size_t(n));
        }
}

}  // namespace doduv
