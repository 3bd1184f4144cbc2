// The shell completion scripts --completion prints, written from the table of options and
// the table of settings: options (those that go with the mode already on the line), the
// setting names after --get and --set, each setting's values after "NAME=", and files
// where a FILE goes. Names and values match in any case, as the commands take them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doduv {

// Whether --completion writes a script for that shell: bash, zsh or fish.
bool hasCompletionScript(std::string_view shell);
// The script for bash, zsh or fish; none for another shell.
std::optional<std::string> completionScript(std::string_view shell);

}  // namespace doduv
