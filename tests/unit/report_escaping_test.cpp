// The one escaping of outside text in reports: control bytes, bytes that are not UTF-8,
// the C1 controls and the characters that reorder or break a line are escapes, every
// other character itself; a quoted value is cut after 60 characters, "..." after it.
#include "base/report_escaping.h"

#include <gtest/gtest.h>

#include <string>

namespace doduv::test {
namespace {

TEST(ReportEscaping, ReorderingAndSeparatorCharactersAreEscapesTheirNeighboursAreNot) {
    const struct {
        std::string raw, shown;
    } cases[] = {
        {"\u061C", "\\u061c"}, {"\u200E", "\\u200e"}, {"\u200F", "\\u200f"},      {"\u202A", "\\u202a"},
        {"\u202B", "\\u202b"}, {"\u202C", "\\u202c"}, {"\u202D", "\\u202d"},      {"\u202E", "\\u202e"},
        {"\u2066", "\\u2066"}, {"\u2067", "\\u2067"}, {"\u2068", "\\u2068"},      {"\u2069", "\\u2069"},
        {"\u2028", "\\u2028"}, {"\u2029", "\\u2029"}, {"\u061B", "\u061B"},       {"\u200D", "\u200D"},
        {"\u2010", "\u2010"},  {"\u2027", "\u2027"},  {"\u202F", "\u202F"},       {"\u2065", "\u2065"},
        {"\u206A", "\u206A"},  {"\u00A0", "\u00A0"},  {"\xC2\x85", "\\xc2\\x85"}, {"a\u202Eb\"c\\", "a\\u202eb\"c\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapedForReport(c.raw), c.shown) << c.shown;
}

TEST(ReportEscaping, QuotedValuesAreCutAfterSixtyCharactersCountingEachCharacterOnce) {
    const std::string sixty(60, 'a'), euros = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "\u20AC";
        return s;
    }();
    const struct {
        std::string raw, quoted;
    } cases[] = {
        {"", "\"\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"\t\x1b\xFF\u202E", "\"\\t\\x1b\\xff\\u202e\""},
        {sixty, "\"" + sixty + "\""},
        {sixty + "b", "\"" + sixty + "\"..."},
        {euros, "\"" + euros + "\""},
        {euros + "b", "\"" + euros + "\"..."},
        {std::string(100000, '\x01'), "\"" +
                                          [] {
                                              std::string s;
                                              for (int i = 0; i < 60; ++i) s += "\\x01";
                                              return s;
                                          }() +
                                          "\"..."},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedForReport(c.raw), c.quoted) << c.quoted.substr(0, 80);
}

}  // namespace
}  // namespace doduv::test
