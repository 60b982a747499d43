#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/ipc.hpp"

namespace shell {
namespace {

struct Sent {
  int count = 0;
  bool ok = false;
  std::string json;
};

class RecordingSink final : public ReplySink {
 public:
  explicit RecordingSink(Sent& sent) : sent_(sent) {}
  void send(bool ok, std::string json) override {
    ++sent_.count;
    sent_.ok = ok;
    sent_.json = std::move(json);
  }

 private:
  Sent& sent_;
};

Responder responder_for(Sent& sent) { return Responder(std::make_unique<RecordingSink>(sent), "read_text"); }

// A value with bytes that are not UTF-8 anywhere in it becomes one rejection that says so, and a
// message with such bytes still arrives as a JSON string: neither throws.
TEST(Responder, TextThatIsNotUtf8IsRejectedOnceInsteadOfThrown) {
  const Json latin1 = std::string("caf\xe9");
  const Json values[] = {latin1, Json::array({1, latin1}), Json{{"name", latin1}},
                         Json{{std::string("k\xff"), 1}}};
  for (const auto& value : values) {
    Sent sent;
    {
      auto responder = responder_for(sent);
      EXPECT_NO_THROW(responder.resolve(value));
      EXPECT_TRUE(responder.answered());
    }
    EXPECT_EQ(sent.count, 1);
    EXPECT_FALSE(sent.ok);
    EXPECT_EQ(Json::parse(sent.json), "command read_text answered with text that is not valid UTF-8");
  }

  Sent sent;
  EXPECT_NO_THROW(responder_for(sent).reject("cannot read caf\xe9.txt"));
  EXPECT_EQ(sent.count, 1);
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(Json::parse(sent.json), "cannot read caf\xef\xbf\xbd.txt");
}

// Every reply path (the responder's, the engine bridge's refusals, the headless backend's) makes
// its rejection with rejection_json: whatever bytes a message quotes, the result is one JSON
// string that keeps the valid text around them.
TEST(Responder, RejectionTextIsAJsonStringForAnyBytes) {
  const std::string nul_inside("a\0b", 3);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain \"quoted\" \\ text", "plain \"quoted\" \\ text"},
      {nul_inside, nul_inside},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"caf\xe9!", "caf\xef\xbf\xbd!"},                          // Latin-1
      {"end \xc3", "end \xef\xbf\xbd"},                          // cut sequence
      {"\x80x", "\xef\xbf\xbdx"},                                // lone continuation byte
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate's encoding
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong '/'
  };
  for (const auto& [message, expected] : cases) {
    std::string text;
    ASSERT_NO_THROW(text = rejection_json(message)) << text;
    const Json parsed = Json::parse(text);
    ASSERT_TRUE(parsed.is_string()) << text;
    EXPECT_EQ(parsed.get<std::string>(), expected) << text;
  }
}

TEST(Responder, ValidValueResolvesAndDroppedResponderRejects) {
  Sent resolved;
  responder_for(resolved).resolve(Json{{"text", "caf\xc3\xa9"}});
  EXPECT_EQ(resolved.count, 1);
  EXPECT_TRUE(resolved.ok);
  EXPECT_EQ(Json::parse(resolved.json), (Json{{"text", "caf\xc3\xa9"}}));

  Sent dropped;
  { auto responder = responder_for(dropped); }
  EXPECT_EQ(dropped.count, 1);
  EXPECT_FALSE(dropped.ok);
  EXPECT_EQ(Json::parse(dropped.json), "command read_text ended without an answer");
}

}  // namespace
}  // namespace shell
