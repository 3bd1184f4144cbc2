#include "settings/config_file.h"

namespace doduv {

// Until the file reader exists the record keeps its new-file values and nothing is written.
void loadConfig(Program& p) { p.configPath.clear(); }
void saveConfig(Program&) {}

}  // namespace doduv
