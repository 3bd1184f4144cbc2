// Which locale name the environment gives LC_CTYPE, and which names say UTF-8 by
// themselves: the start-up loads no locale for those, so a name judged wrongly would draw
// UTF-8 on a terminal that cannot show it, or the other way round.
#include "terminal/character_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace doduv {
namespace {

TEST(CharacterSet, LocaleNameIsTheFirstOfLcAllLcCtypeAndLangThatIsSet) {
    using Env = std::map<std::string, std::string>;
    const struct {
        Env env;
        const char* name;
    } cases[] = {
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_CTYPE", "C"}, {"LANG", "C"}}, "de_DE.UTF-8"},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "en_US.ISO-8859-1"}, {"LANG", "C.UTF-8"}}, "en_US.ISO-8859-1"},
        {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, "C.UTF-8"},
        {{{"LC_MESSAGES", "C.UTF-8"}, {"LANGUAGE", "fr_FR.UTF-8"}}, "C"},
        {{}, "C"},
    };
    for (const auto& c : cases) {
        const auto env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(ctypeLocaleName(env), c.name);
    }
}

TEST(CharacterSet, OnlyAPlainNameWithAUtf8CodesetSaysUtf8) {
    const struct {
        const char* name;
        bool utf8;
    } cases[] = {
        {"C.UTF-8", true},
        {"C.utf8", true},
        {"en_US.UTF-8", true},
        {"en_US.Utf8", true},
        {"de_DE.UTF-8@euro", true},
        {"sr_RS.utf8@latin", true},
        {"C", false},
        {"POSIX", false},
        {"en_US", false},
        {"en_US.ISO-8859-1", false},
        {"en_US.UTF-16", false},
        {"en_US.utf8x", false},
        {".UTF-8", false},
        {"en_US.", false},
        {"en_US.UTF-8@", false},
        {"/usr/lib/locale/C.utf8", false},
        {"../C.UTF-8", false},
        {"en US.UTF-8", false},
    };
    for (const auto& c : cases) EXPECT_EQ(localeNameSaysUtf8(c.name), c.utf8) << c.name;
}

}  // namespace
}  // namespace doduv
