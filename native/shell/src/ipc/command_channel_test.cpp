/*
 * Tests for the command channel on the headless backend: each ChannelApp is built from a grant
 * table, a command handler and optional plugins, and each scenario passed to run sends calls with
 * headless::call. The tests then check the reply's ok flag, its JSON text and how many answers it
 * got. Together they cover routing to the handler or a plugin, refusal before any handler runs,
 * and calls that must still settle exactly once.
 */
#include <gtest/gtest.h>

#include "channel_test_support.hpp"

namespace shell {
namespace {

using headless::call;
using testing_support::ChannelApp;
using testing_support::local_grants;

constexpr const char* kLauncher = "app://localhost/index.html";

// Returning false for any other name makes the channel reject the call as "unknown command";
// std::get throws if the payload holds bytes rather than JSON.
bool echo(Invoke&& invoke) {
  if (invoke.command != "echo") return false;
  invoke.responder.resolve(std::get<Json>(invoke.payload));
  return true;
}

TEST(CommandChannel, AdmittedCallReachesTheHandlerAndRepliesItsValue) {
  ChannelApp app(local_grants({"echo"}), echo);
  app.run([](headless::HeadlessBackend& b) {
    auto reply = call(b, "main", kLauncher, "echo", Json{{"a", 1}});
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->json, R"({"a":1})");
    EXPECT_EQ(reply->answers, 1);
  });
}

TEST(CommandChannel, RefusesWithoutGrantOrFromAnotherFrameBeforeAnyHandlerRuns) {
  int handled = 0;
  // Every entry to the handler is counted, so a final count of zero shows that each refusal
  // happened before routing.
  ChannelApp app(local_grants({"echo"}), [&](Invoke&& invoke) {
    ++handled;
    return echo(std::move(invoke));
  });
  app.run([&](headless::HeadlessBackend& b) {
    struct Case {
      const char* page;
      const char* command;
      std::optional<std::string> frame;
    } cases[] = {
        {kLauncher, "other", std::nullopt},                     // no grant
        {"https://example.test/", "echo", std::nullopt},        // granted to local pages only
        {kLauncher, "echo", std::string("https://evil.test")},  // a frame of another origin
        {kLauncher, "Echo", std::nullopt},                      // names are exact
    };
    for (const auto& c : cases) {
      auto reply = call(b, "main", c.page, c.command, Json::object(), c.frame);
      EXPECT_FALSE(reply->ok) << c.command << " from " << c.page;
    }
  });
  EXPECT_EQ(handled, 0);
}

TEST(CommandChannel, UnknownAndUnansweredCallsStillSettleOnce) {
  ChannelApp app(local_grants({"missing", "dropped", "plugin:tools|nothing", "plugin:nowhere|x"}),
                 [](Invoke&& invoke) {
                   if (invoke.command != "dropped") return false;
                   // The local takes the responder and destroys it at return, so it rejects with
                   // "ended without an answer"; returning true keeps the channel from adding
                   // "unknown command".
                   auto taken = std::move(invoke);
                   return true;
                 },
                 {Plugin{"tools", [](Invoke&&) { return false; }, {}, {}, {}, {}, {}}});
  app.run([](headless::HeadlessBackend& b) {
    for (auto [command, message] :
         {std::pair{"missing", "\"unknown command missing\""},
          std::pair{"dropped", "\"command dropped ended without an answer\""},
          std::pair{"plugin:tools|nothing", "\"unknown command plugin:tools|nothing\""},
          std::pair{"plugin:nowhere|x", "\"unknown command plugin:nowhere|x\""}}) {
      auto reply = call(b, "main", kLauncher, command);
      EXPECT_FALSE(reply->ok);
      EXPECT_EQ(reply->json, message);
      EXPECT_EQ(reply->answers, 1);
    }
  });
}

TEST(CommandChannel, PluginCommandReachesItsPluginWithTheBareName) {
  std::string seen;
  Plugin tools{"tools",
               [&](Invoke&& invoke) {
                 // The channel strips the "plugin:tools|" prefix before dispatch, so this records
                 // "run".
                 seen = invoke.command;
                 invoke.responder.resolve(true);
                 return true;
               },
               {},
               {},
               {},
               {},
               {}};
  ChannelApp app(local_grants({"plugin:tools|run"}), echo, {tools});
  app.run(
      [](headless::HeadlessBackend& b) { EXPECT_TRUE(call(b, "main", kLauncher, "plugin:tools|run")->ok); });
  EXPECT_EQ(seen, "run");
}

TEST(CommandChannel, AnswerFromAWorkerThreadArrives) {
  ChannelApp app(local_grants({"later"}), [](Invoke&& invoke) {
    Runtime& runtime = invoke.window.app_handle().runtime();
    // The responder moves into the spawned task and answers from there; returning true tells the
    // channel that the call has been taken.
    runtime.spawn([owned = std::move(invoke)]() mutable { owned.responder.resolve("done"); });
    return true;
  });
  app.run([](headless::HeadlessBackend& b) {
    auto reply = call(b, "main", kLauncher, "later");
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->json, "\"done\"");
  });
}

}  // namespace
}  // namespace shell
