// The documents a developer reads hold to the build: HACKING.md's table of layers names
// the layers in the order CMakeLists.txt builds them, each with what it links, and the
// script that makes the README's pictures still makes them from the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process_run.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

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

// A PNG's width and height, from its IHDR chunk; {0, 0} when the bytes are no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = at; i < at + 4; ++i) v = v << 8 | uint8_t(bytes[i]);
        return v;
    };
    return {word(16), word(20)};
}

// The script finds each screen by its text and fails when a screen has moved it, so a
// run that exits 0 with two pictures of 80x25 cells has drawn both screens.
TEST(Screenshots, ScriptDrawsTheMainMenuAndTheColourEditorFromTheProgram) {
    if (!test::haveTmux()) DODUV_SKIP("tmux is not installed");
    if (system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) DODUV_SKIP("python3-pil is not installed");
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
        DODUV_SKIP("fonts-dejavu-core is not installed");
    test::TempDir out;
    const test::ProcessResult r =
        test::runProcess({DODUV_SOURCE_DIR "/docs/make-screenshots", "--binary", DODUV_BINARY, "--out", out.path()},
                         {.dir = "", .env = {"PATH=/usr/bin:/bin", "TMPDIR=" + out.path()}});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
    for (const char* name : {"main-menu.png", "vx-colors.png"}) {
        const auto [width, height] = pngSize(test::TempDir::read(out.path() + "/" + name));
        EXPECT_TRUE(width > 0 && width % 80 == 0 && height > 0 && height % 25 == 0)
            << name << ": " << width << "x" << height;
        EXPECT_EQ(pngSize(test::TempDir::read(DODUV_SOURCE_DIR "/docs/" + std::string(name))),
                  std::make_pair(width, height))
            << "the committed " << name << " is not what the script draws: remake it";
    }
}

}  // namespace
}  // namespace doduv
