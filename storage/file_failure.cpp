/*
 * Turns an errno into the report that ends the program, and a file's mode into words for such a
 * report.
 */
#include "storage/file_failure.h"

#include <sys/stat.h>

#include <cstring>

#include "ending/program_exit.h"

namespace doduv {

void fileFailure(int err, const std::string& path, const std::string& what, const std::string& note) {
    failWithCode(err, path + ": " + what + ": " + std::strerror(err) + note);
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    // stat follows links, so a mode taken with it never gives this answer.
    if (S_ISLNK(mode)) return "a symbolic link";
    return S_ISREG(mode) ? "a regular file" : "not a regular file";
}

}  // namespace doduv
