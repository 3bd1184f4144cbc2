// Where the settings come from and go back to: the search along PATH, the default
// file with its three-line notice (rows follow the cursor; columns from centring),
// and the save to the very path the file was found under.
#include "settings/config_file.h"

#include <errno.h>

#include "settings/path_search.h"
#include "screen/screen_text.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/safe_file.h"

namespace doduv {

namespace {

void showNewFileNotice(Console& con) {
    con.restoreStartColors();
    con.putLine("");
    con.putLine("");
    writeCentered(con, "A Default Configuration File (VX.CFG) Has Been Created In The Current");
    con.putLine("");
    writeCentered(con, " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory ");
    con.putLine("");
    writeCentered(con, "That Is Located In Your PATH Statement.");
    con.putLine("");
}

}  // namespace

void loadConfig(Program& p) { loadConfig(p, systemFiles()); }
void saveConfig(Program& p) { saveConfig(p, systemFiles()); }

void loadConfig(Program& p, FileLayer& files) {
    bool created = false, foundInTheWay = false;
    for (;;) {
        p.configPath = findOnPath(configFileName, envValue("PATH"));
        if (!p.configPath.empty()) break;
        // The file just made must be found: if it is gone already, making another would go round for ever.
        if (created)
            failWithCode(ENOENT, std::string(configFileName) + ": the new file vanished before it could be read");
        if (createNewFile(configFileName, newFileConfig(), files)) {
            created = true;
            showNewFileNotice(p.console);
            p.lastKey = p.console.readKeyByte();
            continue;
        }
        // Something appeared under the name meanwhile: read it if it is a file, never replace it.
        if (foundInTheWay)
            failWithCode(EEXIST, std::string(configFileName) +
                                     ": cannot create it: something that is not a regular file has that name");
        foundInTheWay = true;
    }
    p.settings = parseConfig(readWholeFile(p.configPath, files), p.configPath);
    p.settings.entry(1).ext = dirEntryText;
}

void saveConfig(Program& p, FileLayer& files) {
    if (p.configPath.empty())
        failWithCode(ENOENT, "there is no settings file to save to");
    replaceFile(p.configPath, formatConfig(p.settings), files);
}

}  // namespace doduv
