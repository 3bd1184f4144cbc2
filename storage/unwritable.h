// Whether a save of the file would be refused before it wrote a byte, told as the file
// is loaded and without opening it for writing. Every save opens the file itself for
// writing (a new copy replaces it only after that), so what decides is whether this
// user may write the file: a directory that takes new files does not make it savable,
// and one that takes none does not stop the rewrite in place. (A link another user planted,
// which a save refuses too, is refused by the load before this.)
#pragma once

#include <string>

namespace doduv {

enum class Unwritable {
    no,                  // as far as can be told: a full disk or a lost lock shows only when saving
    permission,          // its mode or ACL (EACCES)
    readOnlyFileSystem,  // EROFS
    notPermitted,        // immutable or append-only (EPERM)
};

Unwritable whyUnwritable(const std::string& path);
// The same for a new file in the directory: whether this user may add one to it.
Unwritable whyNoNewFileIn(const std::string& directory);
// The errno a save meets for it; 0 for no.
int errnoOf(Unwritable why);

}  // namespace doduv
