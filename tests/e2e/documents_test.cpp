// The documents a developer reads hold to the build: HACKING.md's table of layers names
// the layers in the order CMakeLists.txt builds them, each with what it links.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace doduv {
namespace {

// "base:,screen:base,..." as CMake knows the layers.
std::vector<std::string> builtLayers() {
    std::vector<std::string> out;
    std::stringstream list(DODUV_LAYER_LINKS);
    for (std::string entry; std::getline(list, entry, ',');) out.push_back(entry);
    return out;
}

// The same form from the table's rows: "| `screen/` | `base` | ...".
std::vector<std::string> documentedLayers(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const size_t nameEnd = line.find("/` |");
        if (nameEnd == std::string::npos) continue;
        std::string entry = line.substr(3, nameEnd - 3) + ":";
        const size_t linksFrom = nameEnd + 4, linksTo = line.find('|', linksFrom);
        std::stringstream links(line.substr(linksFrom, linksTo - linksFrom));
        std::string first = "";
        for (std::string word; links >> word;) {
            entry += first + word.substr(1, word.size() - 2);
            first = " ";
        }
        out.push_back(entry);
    }
    return out;
}

TEST(HackingGuide, TableOfLayersIsTheBuildsOrderAndLinks) {
    const std::vector<std::string> built = builtLayers();
    ASSERT_GE(built.size(), 8u) << DODUV_LAYER_LINKS;
    EXPECT_EQ(documentedLayers(test::TempDir::read(DODUV_SOURCE_DIR "/HACKING.md")), built);
}

}  // namespace
}  // namespace doduv
