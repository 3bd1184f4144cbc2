#include "editors/color_editor.h"

namespace doduv {

void editColors(Program&) {}

}  // namespace doduv
