#include <gtest/gtest.h>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(Glob, MatchesWholeLabels) {
  const GlobCase cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "any label", true},
      {"main-*", "main-1", true},
      {"main-*", "main", false},
      {"*-view", "a-b-view", true},
      {"a*b*c", "abxbc", true},
      {"a*b*c", "abxb", false},
      {"?ain", "main", true},
      {"?ain", "ain", false},
      {"[mp]ain", "pain", true},
      {"[mp]ain", "rain", false},
      {"[!m]ain", "rain", true},
      {"[^m]ain", "main", false},
      {"w[0-9]", "w7", true},
      {"w[0-9]", "wx", false},
      {"[]x]", "]", true},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[\\]]", "]", true},
      {"a]", "a]", true},
  };
  for (const auto& c : cases) {
    auto glob = Glob::parse(c.pattern);
    ASSERT_TRUE(glob) << c.pattern << ": " << glob.error().message;
    EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " against \"" << c.label << "\"";
  }
}

TEST(Glob, RefusesMalformedPatterns) {
  for (const char* pattern : {"[abc", "[", "[]", "[!]", "[z-a]", "main\\", "[a\\"}) {
    auto glob = Glob::parse(pattern);
    ASSERT_FALSE(glob) << pattern;
    EXPECT_NE(glob.error().message.find(pattern), std::string::npos) << glob.error().message;
  }
}

}  // namespace
}  // namespace shell::acl
