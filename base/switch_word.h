// The words that say yes or no, one rule for every place a user gives one: a setting's
// value on the command line and a variable of the environment alike.
#pragma once

#include <optional>
#include <string_view>

namespace doduv {

// 1, yes, on, true and 0, no, off, false, in any case. Anything else (empty included)
// says neither.
std::optional<bool> switchWord(std::string_view value);

}  // namespace doduv
