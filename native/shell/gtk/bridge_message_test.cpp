// The bridge's message framing, held against its writer: every command and every byte comes
// through exactly as the page gave it.
#include <gtest/gtest.h>

#include "bridge_message.hpp"
#include "shell/json_reader.hpp"

namespace shell::gtk {
namespace {

const std::string kAddress = "https://example.test/a?b#c";
// A document id and the address "https://example.test/a?b#c".
const std::string kDocument = std::string(32, 'a') + "26:" + kAddress;

BridgeMessage call(std::string command, Payload payload) {
  return BridgeMessage{std::string(32, 'a'), kAddress, false, std::move(command), std::move(payload)};
}

TEST(BridgeMessageTest, CommandsAndArgumentsComeThroughExactly) {
  Bytes every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<std::uint8_t>(byte));
  const std::vector<BridgeMessage> cases = {
      call("é1", Json(2)),
      call("\xf0\x9d\x84\x9e"
           "1",
           Json("x")),  // an astral command counts two units
      call("a:b", Json::object()),
      call(std::string("nul\0inside", 10), Json(std::string("\0\0", 2))),
      call("", Json(nullptr)),
      call("bytes", every_byte),
      call("bytes", Bytes{0, 0, 0}),
      call("bytes", Bytes{}),
      call("9", Json::array({1, "é", "\xf0\x9f\x98\x80"})),
      // Binary values leave the JSON text; the page's strings that start as a marker does
      // come through as they were.
      call("export_chunk", *read_json(R"({"id":"1","bytes":[0,255,7],"more":[[1],[2.5]]})")),
      call("p", Json{{"b", Json::binary(Bytes(every_byte))},
                     {"s", Json::array({std::string("\0", 1),
                                        std::string("\0"
                                                    "0",
                                                    2),
                                        std::string("\0\0"
                                                    "1",
                                                    3)})},
                     {"c", Json::array({Json::binary({0}), Json::binary({1, 2}), Json::binary({3})})}}),
      call("p", Json::array({std::string("\0"
                                         "x",
                                         2),
                             1})),
      call("p", Json::binary(Bytes(every_byte))),
  };
  for (const BridgeMessage& message : cases) {
    auto text = write_bridge_message(message);
    auto read = read_bridge_message(text);
    ASSERT_TRUE(read) << text;
    EXPECT_FALSE(read->hello);
    EXPECT_EQ(read->document, std::string(32, 'a'));
    EXPECT_EQ(read->address, kAddress);
    EXPECT_EQ(read->command, message.command) << text;
    EXPECT_EQ(read->payload, message.payload) << text;
  }
}

TEST(BridgeMessageTest, TheCommandLengthCountsUtf16UnitsAsThePageDoes) {
  // 'é1' is two units long in the page: the command is both, the argument 2.
  auto read = read_bridge_message(kDocument + "j2:é12");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, "é1");
  EXPECT_EQ(read->payload, Payload(Json(2)));

  auto hello = read_bridge_message(kDocument + "h0:");
  ASSERT_TRUE(hello);
  EXPECT_TRUE(hello->hello);

  auto nowhere = read_bridge_message(std::string(32, 'a') + "0:h0:");
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->address, "");
}

TEST(BridgeMessageTest, MalformedMessagesAreRefused) {
  const std::vector<std::string> cases = {
      "",
      kDocument,
      std::string(31, 'a') + "0:j0:1",
      std::string(31, 'a') + "G0:j0:1",  // not a hex digit
      std::string(32, 'A') + "0:j0:1",   // upper case is not how ids are written
      std::string(32, 'a') + "j0:1",     // no address
      std::string(32, 'a') + "5:ab",     // an address longer than what follows
      std::string(32, 'a') + "2:éj0:1",  // an address is ASCII
      kDocument + "x0:1",                // unknown kind
      kDocument + "j:1",                 // no length
      kDocument + "j-1:1",
      kDocument + "j1",      // no colon
      kDocument + "j5:abc",  // longer than what follows
      kDocument +
          "j1:\xf0\x9d\x84\x9e"
          "1",                        // ends inside an astral character
      kDocument + "j1:a{",            // not JSON
      kDocument + "j1:a\"\\ud800\"",  // a lone surrogate in the argument
      kDocument +
          "j1:\xed\xa0\x80"
          "1",  // a surrogate encoded in UTF-8
      kDocument +
          "j1:\xc0\x80"
          "1",  // an overlong zero
      kDocument + "j1:a\xff",
      kDocument + "b1:aĀ",  // a character that is no byte
      kDocument + "h1:a",   // a hello names nothing
      kDocument + "h0:x",
      kDocument + "j99999999999999999999999:1",
      kDocument + "h00:",  // lengths have no leading zeros
      std::string(32, 'a') + "026:" + kAddress + "h0:",
  };
  for (const std::string& text : cases) EXPECT_FALSE(read_bridge_message(text)) << text;
}

// A packed call names each of its byte arrays once, by a marker that only its own script writes.
TEST(BridgeMessageTest, PackedCallsPutTheirByteArraysBackWhereTheirMarkersStand) {
  auto read =
      read_bridge_message(kDocument + R"(p1:x2:2:ab1:ÿ{"a":"\u00001","b":["\u00000","\u0000\u00001"]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->payload, Payload(Json{{"a", Json::binary({255})},
                                        {"b", Json::array({Json::binary({'a', 'b'}), std::string("\0"
                                                                                                 "1",
                                                                                                 2)})}}));

  const std::vector<std::string> malformed = {
      R"(p1:x1:1:a["\u00001"])",            // names no array
      R"(p1:x1:1:a["\u00000","\u00000"])",  // names one twice
      R"(p1:x2:1:a1:b["\u00000"])",         // leaves one out
      R"(p1:x1:1:a"\u0000")",               // a marker without an index
      R"(p1:x1:1:a"\u000000")",             // an index with a leading zero
      R"(p1:x1:1:a"\u00000x")",
      R"(p1:x1:1:a"\u0000-0")",
      R"(p1:x0:"\u0000x")",            // neither a marker nor an escaped string
      R"(p1:x1:0:"")",                 // an empty array is never taken out
      R"(p1:x1:2:a)",                  // shorter than its count
      "p1:x1:1:\xc4\x80\"\\u00000\"",  // a character that is no byte
      R"(p1:x:1:a"\u00000")",
      R"(p1:x2:1:a"\u00000")",  // fewer arrays than said
      R"(p1:x99999999999999999999:)",
  };
  for (const std::string& text : malformed) {
    auto refused = read_bridge_message(kDocument + text);
    ASSERT_FALSE(refused) << text;
    EXPECT_EQ(refused.error().message, "the bridge message is malformed") << text;
  }
  for (const char* text : {R"(p1:x1:1:a["\u00000",)", R"(p1:x1:1:a)"}) {
    auto unreadable = read_bridge_message(kDocument + text);
    ASSERT_FALSE(unreadable) << text;
    EXPECT_NE(unreadable.error().message.find("not JSON text"), std::string::npos) << text;
  }
}

// A page may nest its argument as deep as the general reader goes; the markers are found
// without a call per level.
TEST(BridgeMessageTest, DeeplyNestedPackedArgumentsAreRead) {
  const std::size_t depth = 1'000'000;
  std::string json = std::string(depth, '[') + R"("\u00000")" + std::string(depth, ']');
  auto read = read_bridge_message(kDocument + "p1:x1:1:a" + json);
  ASSERT_TRUE(read);
  const Json* value = &std::get<Json>(read->payload);
  for (std::size_t level = 0; level < depth; ++level) value = &(*value)[0];
  EXPECT_EQ(*value, Json::binary({'a'}));
}

}  // namespace
}  // namespace shell::gtk
