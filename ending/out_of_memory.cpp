// The new-handler frees the reserve and throws; the terminate handler catches the
// two ways an exception cannot carry the failure up: none could be allocated, or a
// bad_alloc met a function that may not throw.
#include "ending/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "ending/end_steps.h"
#include "ending/exit_codes.h"
#include "ending/program_exit.h"

namespace doduv {

namespace {

// Enough for the exception, the unwinding and the terminal's teardown. Below malloc's
// mmap threshold, so that freeing it leaves the room in the heap where small blocks come from.
constexpr size_t reserveSize = 64 * 1024;

void* reserve = nullptr;
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void stopNow() noexcept {
    reportOutOfMemory(runEndSteps(true));
    _exit(outOfMemoryExit);
}

void onAllocationFailure() {
    if (reserve == nullptr) stopNow();
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

// With no exception at hand, the one thrown found no memory to live in: in this
// single-threaded program that is the only way to terminate without one.
void onTerminate() {
    const std::exception_ptr current = std::current_exception();
    if (!current) stopNow();
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        stopNow();
    } catch (...) {
    }
    previousTerminate();
    std::abort();
}

}  // namespace

void armOutOfMemoryStop() {
    std::set_new_handler(onAllocationFailure);
    previousTerminate = std::set_terminate(onTerminate);
    if (reserve == nullptr) reserve = std::malloc(reserveSize);
}

void reportOutOfMemory(const char* clause) noexcept {
    static_assert(outOfMemoryExit == 12, "the report names the code");
    writeReportAtOnce({"doduv: out of memory", clause ? clause : "", " (error 12)\n"});
}

}  // namespace doduv
