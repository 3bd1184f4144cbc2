#include "storage/file_as_read.h"

#include <algorithm>

namespace doduv {

void BytesRead::add(std::string_view bytes) {
    kept_.append(bytes.substr(0, std::min(bytes.size(), keptMax - std::min(kept_.size(), keptMax))));
    for (char c : bytes) hash_ = (hash_ ^ uint8_t(c)) * 1099511628211ull;
    size_ += bytes.size();
}

}  // namespace doduv
