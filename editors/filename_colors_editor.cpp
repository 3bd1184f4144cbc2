#include "editors/filename_colors_editor.h"

namespace doduv {

void editFilenameColors(Program&) {}

}  // namespace doduv
