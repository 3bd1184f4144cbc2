// The character set of the terminal's text, as the locale names it: LC_CTYPE's name taken
// from the environment the way the C library picks it, and the locale itself loaded only
// when that name does not already say UTF-8.
#pragma once

#include <functional>
#include <string_view>

namespace doduv {

// The name setlocale(LC_CTYPE, "") goes by: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty, else "C". env looks a variable up, as getenv does.
std::string_view ctypeLocaleName(const std::function<const char*(const char*)>& env);

// Whether a locale name (language[_territory].codeset[@modifier]) says its characters are
// UTF-8, the codeset compared as the C library normalises it (letters and digits, any case).
bool localeNameSaysUtf8(std::string_view name);

// Sets LC_CTYPE from the environment, unless the name it gives says UTF-8 and no LOCPATH
// points elsewhere for its files; returns whether the characters are UTF-8.
bool useEnvironmentCharacterSet();

}  // namespace doduv
