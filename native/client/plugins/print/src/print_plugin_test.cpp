/*
 * Tests the print plugin against a headless backend. It first shows that the real grant tables
 * refuse the plugin's command from any page. It then hands calls straight to the dispatcher to
 * check which origins print, which names are declined and how shell errors come back. The dispatch
 * helper stands in for the command channel: it records each answer into a shared Reply and pumps
 * the backend until the spawned task settles it. Print counts on the fake window show whether a
 * print request was really made.
 */
#include <gtest/gtest.h>

#include "print_plugin.hpp"
#include "program_test_support.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

// The reply carries the message as a JSON string, so the plugin's sentence appears here wrapped in
// quotes.
constexpr const char* kOutsideWorkspace = "\"Print is available only in the Quenlix workspace.\"";

// The task answers on a worker thread; the answer is recorded on the main thread, after the
// print request that the task posted before it.
struct Sink : shell::ReplySink {
  shell::headless::HeadlessBackend* backend;
  std::shared_ptr<shell::headless::Reply> reply;
  void send(bool ok, std::string json) override {
    // The record is a self-contained closure so it can run here or be posted. answers counts the
    // calls, so a second reply would show as 2.
    auto record = [reply = reply, ok, json = std::move(json)] {
      *reply = {true, ok, json, reply->answers + 1};
    };
    if (backend->on_main_thread()) return record();
    // A failed post would leave the reply unsettled and make run_until in dispatch fail, so the
    // failure is flagged here.
    EXPECT_TRUE(backend->post(std::move(record)));
  }
};

struct Dispatched {
  bool handled;
  std::shared_ptr<shell::headless::Reply> reply;
};

// Hands a call to the plugin as the command channel would, once the grants had admitted it.
Dispatched dispatch(shell::headless::HeadlessBackend& backend, const shell::AppHandle& app,
                    const std::string& command) {
  // Shared by the sink and the caller so the result outlives the sink, which the Responder owns
  // once it is moved in.
  auto reply = std::make_shared<shell::headless::Reply>();
  auto sink = std::make_unique<Sink>();
  sink->backend = &backend;
  sink->reply = reply;
  auto window = app.get_webview_window("main");
  EXPECT_TRUE(window);
  shell::Invoke call{command, *window, shell::Json::object(), shell::Responder(std::move(sink), command)};
  // dispatch_print_command moves from call only after the name matches, so a declined call is
  // still whole for the else branch.
  bool handled = dispatch_print_command(std::move(call));
  if (handled) {
    // The task answers asynchronously, so the backend runs until the sink has recorded an answer.
    EXPECT_TRUE(backend.run_until([&] { return reply->settled; })) << command;
  } else {
    // A declined call stays with the channel, unanswered, for it to say that no such command exists.
    EXPECT_FALSE(call.responder.answered()) << command;
  }
  return {handled, reply};
}

TEST(PrintPlugin, IsRegisteredAndTheGrantsRefuseEveryPagesCall) {
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    for (const auto& page : {workspace_page("/app/board"), std::string(testing_support::kLauncherPage)}) {
      // Goes through the full channel with its grants, so the refusal comes before the plugin is
      // reached, even for a workspace page.
      auto reply = shell::headless::call(b, "main", page, "plugin:quenlix-print|print_current");
      EXPECT_FALSE(reply->ok) << page;
      EXPECT_EQ(reply->json, "\"Command plugin:quenlix-print|print_current is not allowed.\"") << page;
    }
    EXPECT_EQ(b.window("main")->prints, 0);
  });
}

TEST(PrintPlugin, PrintsOnlyForWorkspacePages) {
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    auto app = program.handle();
    const std::string host = workspace_host();
    struct Case {
      std::string page;
      bool prints;
    } cases[] = {
        {workspace_page("/app/board?id=3#top"), true},
        {"https://" + host + ":443/app", true},
        {"https://" + host + "/", true},
        {"https://" + host + "/f/share/print", true},
        {"https://" + host + ":8443/app", false},
        {"https://" + host + ":80/app", false},
        {"http://" + host + "/app", false},
        {"https://user@" + host + "/app", false},
        {"https://:secret@" + host + "/app", false},
        {"https://eu." + host + "/app", false},
        {"https://" + host + ".evil.test/app", false},
        {"wss://" + host + "/app", false},
        {"blob:https://" + host + "/1c1c", false},
        {testing_support::kLauncherPage, false},
        {"http://app.localhost/index.html", false},
        {"about:blank", false},
    };
    // The cases cover both spellings of port 443, other ports, the scheme, credentials, a
    // sub-domain, a look-alike host, blob and launcher pages.
    for (const auto& c : cases) {
      b.load_page("main", c.page);
      // Earlier cases printed on the same window, so the print count is checked relative to its
      // value before this call.
      int before = b.window("main")->prints;
      auto outcome = dispatch(b, app, "print_current");
      EXPECT_TRUE(outcome.handled);
      // Exactly one answer per call, whether it printed or was refused.
      EXPECT_EQ(outcome.reply->answers, 1) << c.page;
      EXPECT_EQ(outcome.reply->ok, c.prints) << c.page;
      EXPECT_EQ(outcome.reply->json, c.prints ? "null" : kOutsideWorkspace) << c.page;
      EXPECT_EQ(b.window("main")->prints - before, c.prints ? 1 : 0) << c.page;
    }
  });
}

TEST(PrintPlugin, HandlesNoOtherCommandName) {
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    b.load_page("main", workspace_page());
    // Matching is exact: a case change, a trailing space, a prefix and the empty name are all
    // declined.
    for (const char* name : {"Print_current", "PRINT_CURRENT", "print_current ", "print", ""}) {
      auto outcome = dispatch(b, program.handle(), name);
      EXPECT_FALSE(outcome.handled) << name;
    }
    EXPECT_EQ(b.window("main")->prints, 0);
  });
}

TEST(PrintPlugin, RepliesWithTheShellsErrorWhenItCannotReadThePageOrPrint) {
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    // Window main exists but has committed no page yet.
    auto unread = dispatch(b, program.handle(), "print_current");
    EXPECT_EQ(unread.reply->json, "\"the web view of window main has no page yet\"");

    b.load_page("main", workspace_page());
    auto window = program.handle().get_webview_window("main");
    ASSERT_TRUE(window);
    b.window("main")->fail_requests = true;
    // On the main thread the print request is carried out at once, so its failure is seen.
    auto refused = print_current(*window);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the window refused the request");
    EXPECT_EQ(b.window("main")->prints, 0);
  });
}

}  // namespace
}  // namespace quenlix
