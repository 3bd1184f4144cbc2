// The settings file one run of the editor edits, which only the shell's start-up and quit
// prompt see (the screens get a Program, which holds nothing of files): the file the
// command line named, where the load found the file and what it read there, the calls it
// goes through, and what the save could not keep.
#pragma once

#include <optional>
#include <string>

#include "config/config_file.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"

namespace doduv {

struct EditedFile {
    // The file the command line named, read before the terminal starts: the run edits
    // exactly that one, never searched for or created.
    std::optional<LoadedConfig> named;
    std::string configPath;             // the whole path, however long: a save must go back to the same file
    FileAsRead asRead;                  // the file and bytes the load read, which a save may replace
    FileLayer* files = &systemFiles();  // a test may put a failing one here
    std::string saveNote;               // what the save could not keep, told once the terminal is back
};

}  // namespace doduv
