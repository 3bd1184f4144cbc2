// How a failure of the settings file is told: the one-line report that stops the
// program with the errno, and the words for what stands where a file was expected.
#pragma once

#include <sys/types.h>

#include <string>

namespace doduv {

// "doduv: <path>: <what>: <the errno's text><note> (error <err>)".
[[noreturn]] void fileFailure(int err, const std::string& path, const std::string& what, const std::string& note = "");

// "a FIFO", "a directory", ...: what stands where a regular file was expected.
std::string kindOf(mode_t mode);

}  // namespace doduv
