#include "editors/sample_screen.h"

namespace doduv {

void sampleSizes(Program&) {}

}  // namespace doduv
