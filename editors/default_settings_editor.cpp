#include "editors/default_settings_editor.h"

namespace doduv {

void editDefaults(Program&) {}

}  // namespace doduv
