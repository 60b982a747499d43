#include "shell/json_reader.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Equal values with equal kinds at every level (operator== alone takes 1 and 1.0 as equal).
bool same(const Json& a, const Json& b) {
  if (a.type() != b.type() || a != b) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
  }
  if (a.is_object()) {
    for (auto item = a.begin(); item != a.end(); ++item) {
      if (!same(item.value(), b.at(item.key()))) return false;
    }
  }
  return true;
}

TEST(JsonReader, ReadsWhatTheGeneralReaderReadsWithTheSameNumberKinds) {
  for (const char* text : {
           R"({"id":"17","offset":0,"bytes":[0,1,255,7]})", R"([1,-1,0,1.5,2e3,-0.0,18446744073709551615,-9223372036854775808])",
           R"(123456789012345678901234567890)", R"({"a":1,"a":2})", R"({"s":"t\u00e9\u0000x","n":null,"t":true,"f":false})",
           R"("\ud83d\ude00")", R"([])", R"({})", R"( [ [ [ ] ] ] )", R"(9223372036854775808)"}) {
    auto fast = read_json(text);
    ASSERT_TRUE(fast) << text;
    EXPECT_TRUE(same(*fast, Json::parse(text))) << text << " read as " << fast->dump();
  }
}

TEST(JsonReader, RefusesWhatIsNoJson) {
  for (const char* text : {"", "{", "[1,]", "{'a':1}", "nul", "\"\xff\"", "\"a\tb\"", "01", "[1] x", "NaN"}) {
    EXPECT_FALSE(read_json(text)) << text;
  }
}

}  // namespace
}  // namespace shell
