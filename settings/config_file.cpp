// Where the settings come from and go back to: the search along PATH, the default
// file, and the save to the very path the file was found under.
#include "settings/config_file.h"

#include <errno.h>

#include <utility>

#include "screen/program_exit.h"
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
    ConfigRead read = readConfigFile(loaded.path, files);
    loaded.settings = read.settings;
    loaded.asRead = std::move(read.asRead);
    return loaded;
}

void saveConfig(const std::string& path, const FileAsRead& asRead, const Settings& settings, FileLayer& files) {
    if (path.empty()) failWithCode(ENOENT, "there is no settings file to save to");
    saveFile(path, asRead, formatConfig(settings), files);
}

}  // namespace doduv
