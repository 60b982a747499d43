/*
 * Drives the argument readers through real calls in a headless application, so each payload
 * reaches the handler as a page's call would. Each case pairs a reader kind and payload with the
 * expected value text or the full failure message. Every JSON case is then repeated in the form
 * read_json makes of its dumped text.
 */
#include "shell/arguments.hpp"

#include <gtest/gtest.h>

#include "channel_test_support.hpp"
#include "shell/json_reader.hpp"

namespace shell {
namespace {

// Reads one argument inside a real call, as a command handler would.
std::string read(const Invoke& call, const std::string& kind) {
  if (kind == "string") {
    auto v = string_argument(call, "key");
    return v ? "string " + *v : v.error().message;
  }
  if (kind == "u64") {
    auto v = u64_argument(call, "key");
    return v ? "u64 " + std::to_string(*v) : v.error().message;
  }
  // Any kind other than "string" and "u64" reads bytes.
  auto v = bytes_argument(call, "key");
  return v ? "bytes " + std::to_string(v->size()) : v.error().message;
}

TEST(Arguments, JsonTypesAreReadExactly) {
  struct Case {
    const char* kind;
    Payload payload;
    std::string expected;
  };
  const std::string prefix = "invalid argument \"key\" for command read: ";
  // 18446744073709551616 is one past the largest u64 and parses as a floating number. "-0" parses
  // as an integer and is accepted as a byte. The 65537-element case has a count beyond 16 bits.
  std::vector<Case> cases = {
      {"u64", Json::parse(R"({"key": 0})"), "u64 0"},
      {"u64", Json::parse(R"({"key": 18446744073709551615})"), "u64 18446744073709551615"},
      {"u64", Json::parse(R"({"key": -1})"),
       prefix + "expected an unsigned 64-bit integer, found a negative integer"},
      {"u64", Json::parse(R"({"key": 1.5})"),
       prefix + "expected an unsigned 64-bit integer, found a number with a fraction or an exponent"},
      {"u64", Json::parse(R"({"key": 1e3})"),
       prefix + "expected an unsigned 64-bit integer, found a number with a fraction or an exponent"},
      {"u64", Json::parse(R"({"key": 18446744073709551616})"),
       prefix + "expected an unsigned 64-bit integer, found a number with a fraction or an exponent"},
      {"u64", Json::parse(R"({"key": "0"})"), prefix + "expected an unsigned 64-bit integer, found a string"},
      {"bytes", Json::parse(R"({"key": [0, 255], "extra": true})"), "bytes 2"},
      {"bytes", Json::parse(R"({"key": []})"), "bytes 0"},
      {"bytes", Json::parse(R"({"key": [1, 256]})"),
       prefix + "expected an array of bytes, found an element that is above 255"},
      {"bytes", Json::parse(R"({"key": [1, -1]})"),
       prefix + "expected an array of bytes, found an element that is a negative integer"},
      {"bytes", Json::parse(R"({"key": "AAE="})"), prefix + "expected an array of bytes, found a string"},
      {"bytes", Json::parse(R"({"key": [1.0]})"),
       prefix +
           "expected an array of bytes, found an element that is a number with a fraction or an exponent"},
      {"bytes", Json::parse(R"({"key": [2, 1e2]})"),
       prefix +
           "expected an array of bytes, found an element that is a number with a fraction or an exponent"},
      {"bytes", Json::parse(R"({"key": [1, "2"]})"),
       prefix + "expected an array of bytes, found an element that is a string"},
      {"bytes", Json::parse(R"({"key": [[1]]})"),
       prefix + "expected an array of bytes, found an element that is an array"},
      {"bytes", Json::parse(R"({"key": [-0, 1 , 2]})"), "bytes 3"},
      {"bytes", Json{{"key", std::vector<int>(65537, 255)}}, "bytes 65537"},
      {"string", Json::parse(R"({"key": [1, 2]})"), prefix + "expected a string, found an array"},
      {"u64", Json::parse(R"({"key": [1]})"), prefix + "expected an unsigned 64-bit integer, found an array"},
      {"string", Json::parse(R"({"key": "x"})"), "string x"},
      {"string", Json::parse(R"({"other": "x"})"), prefix + "the command needs the key"},
      {"string", Json::parse(R"(["key"])"), prefix + "the command needs the key"},
      {"string", Bytes{1, 2}, prefix + "the call carries raw bytes, not a JSON object"},
  };

  // Each case again as the page's reader makes it of the JSON text: an array of bytes becomes
  // one binary value there, and must read exactly as the array does.
  for (std::size_t at = 0, given = cases.size(); at < given; ++at) {
    // `given` holds the original count, so cases appended inside the loop are not repeated again.
    // The raw-bytes case has no JSON text and is not repeated.
    if (const auto* json = std::get_if<Json>(&cases[at].payload)) {
      cases.push_back({cases[at].kind, *read_json(json->dump()), cases[at].expected});
    }
  }

  std::vector<std::string> seen;
  std::size_t index = 0;
  // The handler reads the case that `index` names, so each call must reach the handler before the
  // loop moves on; the size check after each call verifies that.
  testing_support::ChannelApp reader(testing_support::local_grants({"read"}), [&](Invoke&& call) {
    seen.push_back(read(call, cases[index].kind));
    // Resolving with null completes the call, whatever the read produced.
    call.responder.resolve(nullptr);
    return true;
  });
  reader.run([&](headless::HeadlessBackend& b) {
    for (index = 0; index < cases.size(); ++index) {
      headless::call(b, "main", "app://localhost/", "read", cases[index].payload);
      ASSERT_EQ(seen.size(), index + 1);
      EXPECT_EQ(seen.back(), cases[index].expected) << "case " << index;
    }
  });
}

TEST(Arguments, UnregisteredStateNamesCommandAndParameter) {
  std::string failure;
  testing_support::ChannelApp app(testing_support::local_grants({"needs_state"}), [&](Invoke&& call) {
    // No managed state is registered in this application, so the lookup fails.
    auto state = state_argument<double>(call, "state");
    failure = state ? "found" : state.error().message;
    call.responder.resolve(nullptr);
    return true;
  });
  app.run([](headless::HeadlessBackend& b) { headless::call(b, "main", "app://localhost/", "needs_state"); });
  EXPECT_EQ(failure, "command needs_state needs the managed state \"state\", which is not registered");
}

}  // namespace
}  // namespace shell
