/*
 * Runs a table of names through is_valid_export_name. The cases cover the 240-byte limit counted
 * in bytes, control and reserved characters, the final dot or space rule, and malformed UTF-8.
 */
#include "exports/export_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quenlix {
namespace {

// Builds names of an exact byte length from a repeated piece.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ExportName, FollowsTheNameRules) {
  // Limits count bytes, so 120 two-byte é fit in 240 while 121 make 242, and 119 plus "ab" is
  // exactly 240.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"report.pdf", true},
      {repeat("a", 240), true},
      {repeat("a", 241), false},
      {repeat("\xc3\xa9", 120), true},  // é: two bytes each
      {repeat("\xc3\xa9", 121), false},
      {repeat("\xc3\xa9", 119) + "ab", true},
      {"", false},
      {" leading space.txt", true},
      {"a.b.c.tar.gz", true},
      {"ends with a dot.", false},
      {"ends with a space ", false},
      {".", false},
      {"..", false},
      {".hidden", true},
      {"tab\there", false},
      {"line\nbreak", false},
      {std::string("nul\0byte", 8), false},
      {"\x1f", false},
      {"del\x7f", false},
      {"next\xc2\x85line", false},  // U+0085
      {"\xc2\x9f", false},          // U+009F
      {"\xc2\xa0nbsp", true},       // U+00A0 is the first allowed code point above
      {"quote\"", false},
      {"star*", false},
      {"a/b", false},
      {"c:d", false},
      {"<", false},
      {">", false},
      {"why?", false},
      {"back\\slash", false},
      {"pipe|", false},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", true},  // 日本
      {"emoji\xf0\x9f\x98\x80", true},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
  };
  // The name is printed quoted so a failing case shows any leading or trailing spaces.
  for (const auto& c : cases) EXPECT_EQ(is_valid_export_name(c.name), c.valid) << '"' << c.name << '"';
}

}  // namespace
}  // namespace quenlix
