// Reading a locale's file costs a dozen system calls at start-up, and a UTF-8 locale tells
// the program nothing its name does not: the key decoder and the glyphs need only to know
// that the text is UTF-8. Any other character set is the C library's to convert.
#include "terminal/character_set.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace doduv {

namespace {

bool letterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Only the plain forms are judged here; anything else is left to setlocale.
bool plainPart(std::string_view part) {
    for (const char c : part)
        if (!letterOrDigit(c) && c != '_' && c != '-') return false;
    return !part.empty();
}

}  // namespace

std::string_view ctypeLocaleName(const std::function<const char*(const char*)>& env) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = env(variable); value != nullptr && *value != 0) return value;
    return "C";
}

bool localeNameSaysUtf8(std::string_view name) {
    const size_t at = name.find('@');
    if (at != std::string_view::npos && !plainPart(name.substr(at + 1))) return false;
    const std::string_view body = name.substr(0, at);
    const size_t dot = body.find('.');
    if (dot == std::string_view::npos || !plainPart(body.substr(0, dot)) || !plainPart(body.substr(dot + 1)))
        return false;
    std::string normalised;
    for (const char c : body.substr(dot + 1))
        if (letterOrDigit(c)) normalised += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return normalised == "utf8";
}

bool useEnvironmentCharacterSet() {
    const char* locpath = std::getenv("LOCPATH");
    if ((locpath == nullptr || *locpath == 0) && localeNameSaysUtf8(ctypeLocaleName(std::getenv))) return true;
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace doduv
