#include <gtest/gtest.h>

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
  const Json values[] = {latin1, Json::array({1, latin1}), Json{{"name", latin1}}, Json{{std::string("k\xff"), 1}}};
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
