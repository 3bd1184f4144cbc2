// Where the settings come from and go back to: the search along PATH, the default
// file, and the save to the very path the file was found under.
#include "settings/config_file.h"

#include <errno.h>

#include "screen/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/path_search.h"
#include "settings/safe_file.h"

namespace doduv {

LoadedConfig loadConfig(FileLayer& files) {
    LoadedConfig loaded;
    bool foundInTheWay = false;
    for (;;) {
        loaded.path = findOnPath(configFileName, envValue("PATH"));
        if (!loaded.path.empty()) break;
        // The file just made must be found: if it is gone already, making another would go round for ever.
        if (loaded.created)
            failWithCode(ENOENT, std::string(configFileName) + ": the new file vanished before it could be read");
        if (createNewFile(configFileName, newFileConfig(), files)) {
            loaded.created = true;
            continue;
        }
        // Something appeared under the name meanwhile: read it if it is a file, never replace it.
        if (foundInTheWay)
            failWithCode(EEXIST, std::string(configFileName) +
                                     ": cannot create it: something that is not a regular file has that name");
        foundInTheWay = true;
    }
    loaded.settings = parseConfig(readWholeFile(loaded.path, files), loaded.path);
    return loaded;
}

void saveConfig(const std::string& path, const Settings& settings, FileLayer& files) {
    if (path.empty()) failWithCode(ENOENT, "there is no settings file to save to");
    replaceFile(path, formatConfig(settings), files);
}

}  // namespace doduv
