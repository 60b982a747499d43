#include "shell/json_reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json_test_support.hpp"

namespace shell {
namespace {

using testing_support::same_json;

TEST(JsonReader, ReadsWhatTheGeneralReaderReadsWithTheSameNumberKinds) {
  for (const char* text :
       {R"({"id":"17","offset":0,"bytes":[0,1,255,7]})",
        R"([1,-1,0,1.5,2e3,-0.0,18446744073709551615,-9223372036854775808])",
        R"(123456789012345678901234567890)", R"({"a":1,"a":2})",
        R"({"s":"t\u00e9\u0000x","n":null,"t":true,"f":false})", R"("\ud83d\ude00")", R"([])", R"({})",
        R"( [ [ [ ] ] ] )", R"(9223372036854775808)", R"({"a":[1,2],"a":[3]})",
        R"([[1,2],[],[3],[1.5],[4,256],[5]])", R"([1,[2,[3]],"[4]"])", R"([18446744073709551616,[1,2]])",
        // The general reader keeps "-0" a signed integer and "0" an unsigned one.
        R"(-0)", R"({"k":[-0,"x"]})", R"([0,-0,-0.0])", R"([0,"-0"])"}) {
    auto fast = read_json(text);
    ASSERT_TRUE(fast) << text;
    EXPECT_TRUE(same_json(plain_json(*fast), Json::parse(text))) << text << " read as " << fast->dump();
  }
}

TEST(JsonReader, KeepsAnArrayOfBytesAsOneBinaryValue) {
  struct Case {
    const char* text;
    const char* pointer;
    bool binary;
  };
  for (const Case& c : std::initializer_list<Case>{
           {R"({"id":"1","bytes":[0,9,10,99,100,199,200,249,250,255]})", "/bytes", true},
           {R"([7])", "", true},
           {R"([[],[1],[],[2,3]])", "/1", true},
           {R"([[],[1],[],[2,3]])", "/3", true},
           {R"([[],[1],[],[2,3]])", "/0", false},
           {R"([[1.5],[7]])", "/1", true},
           {R"({"a\"[":[1],"b":"\\","c":[2]})", "/c", true},
           {R"(["[1,2]",[3]])", "/1", true},
           // Everything else stays an array, which the argument reader judges element by element.
           {R"([256])", "", false},
           {R"([1.0])", "", false},
           {R"([1e2])", "", false},
           {R"([-1])", "", false},
           {R"([-0])", "", false},
           {R"([1, 2])", "", false},
           {R"([ 1])", "", false},
           {R"([1,"2"])", "", false},
           {R"([1,[2]])", "", false},
           {R"([true])", "", false},
       }) {
    auto read = read_json(c.text);
    ASSERT_TRUE(read) << c.text;
    const Json& value = read->at(Json::json_pointer(c.pointer));
    EXPECT_EQ(value.is_binary(), c.binary) << c.text << " at " << c.pointer;
  }
  auto bytes = read_json(R"({"bytes":[0,9,10,99,100,199,200,249,250,255]})");
  EXPECT_EQ(Bytes(bytes->at("bytes").get_binary()), (Bytes{0, 9, 10, 99, 100, 199, 200, 249, 250, 255}));
}

// Long arrays go through the reader eight characters at a time: a fault in any place of a word
// must still leave the array an array, and every byte must come through.
TEST(JsonReader, ReadsLongArraysOfBytesExactly) {
  std::string every;
  for (int round = 0; round < 3; ++round) {
    for (int byte = 0; byte < 256; ++byte) every += std::to_string((byte * 37 + round) % 256) + ",";
  }
  every.pop_back();
  std::vector<std::string> texts = {"[" + every + "]",
                                    "{\"bytes\":[" + every + "],\"more\":[" + every + "]}"};
  for (const char* fault : {"256", "260", "300", "1000", "1.5", "-1", "\"1\"", " 1", "[1]", "1e1", "true"}) {
    for (std::size_t place : {0u, 1u, 7u, 8u, 9u, 100u, 101u, 102u, 103u}) {
      std::string numbers = every;
      auto comma = numbers.find(',', place);
      numbers.insert(comma, std::string(",") + fault);
      texts.push_back("[" + numbers + "]");
    }
  }
  for (const std::string& text : texts) {
    auto fast = read_json(text);
    ASSERT_TRUE(fast) << text;
    EXPECT_TRUE(same_json(plain_json(*fast), Json::parse(text))) << text;
  }
  EXPECT_TRUE(read_json("[" + every + "]")->is_binary());
  EXPECT_FALSE(read_json("[" + every + ",256]")->is_binary());
}

TEST(JsonReader, RefusesWhatIsNoJson) {
  for (const char* text :
       {"",         "{",        "[1,]",  "{'a':1}",      "nul",     "\"\xff\"", "\"a\tb\"", "01",
        "[1] x",    "NaN",      "[01]",  "[00]",         "[1,,2]",  "[,1]",     "[1",       "[1,2",
        "[1,2,,3]", "[1,2,3,]", "[1,,]", "{\"a\":[1,2]", "\"[1,2]", "[1,2]]"}) {
    EXPECT_FALSE(read_json(text)) << text;
  }
  // A leading zero or an empty number anywhere in a long array, and an empty one at its end.
  std::string numbers = "0";
  for (int byte = 1; byte < 64; ++byte) numbers += "," + std::to_string(byte * 4);
  ASSERT_TRUE(read_json("[" + numbers + "]"));
  for (const char* fault : {",", ",01", ",00", ",0255"}) {
    for (std::size_t place : {0u, 1u, 2u, 6u, 7u, 8u, 30u, 31u, 32u}) {
      std::string text = "[" + numbers + "]";
      text.insert(text.find(',', place), fault);
      EXPECT_FALSE(read_json(text)) << text;
    }
  }
  EXPECT_FALSE(read_json("[" + numbers + ",]"));
  // A zero byte ends no text: what follows it is read too, also by the general reader's path.
  using namespace std::string_literals;
  for (const std::string& text :
       {"[1]\0"s, "{\"K\":[5]}\0\0}"s, "[1\0]"s, "\0"s, "[18446744073709551616]\0x"s}) {
    EXPECT_FALSE(read_json(text)) << text;
  }
}

}  // namespace
}  // namespace shell
