/*
 * Exercises open_external and open_workspace on the real program's headless backend. open_from
 * clears the backend's record of handed-over URIs, sends one call through dispatch_from and
 * returns whether it succeeded, the JSON answer and what reached the system's opener. A single
 * table drives every answer of open_external, from a success with the normalised link to the
 * caller and argument errors. probe_failure is checked on bare statuses, and open_workspace on the
 * answers it gives before any request.
 */
#include <gtest/gtest.h>

#include "open_workspace.hpp"
#include "program_test_support.hpp"
#include "shell/arguments.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

// open_external is granted to no page in this build, so its body is reached through the
// dispatch directly, as the channel would hand it over.
struct Outcome {
  // True when the command succeeded; every success row expects the JSON text null.
  bool ok;
  std::string json;
  // URIs handed to the system during this one call, in order.
  std::vector<std::string> opened;
};

// From `page` in window `label`; with no page, from a window that has shown none yet.
Outcome open_from(shell::headless::HeadlessBackend& backend, const shell::AppHandle& app,
                  const std::string& label, const std::optional<std::string>& page, shell::Payload payload) {
  // Cleared first so that a URI opened by an earlier call is not counted against this one.
  backend.opened_uris.clear();
  auto reply = testing_support::dispatch_from(backend, app, label, page, "open_external", std::move(payload));
  return {reply->ok, reply->json, backend.opened_uris};
}

// Each row names the calling page, the payload, the expected JSON and the one URI expected at the
// system, or empty for none. Rows labelled other come from the second window, which shows no page
// until one is loaded. A workspace page there is still refused, because only window main
// qualifies.
TEST(OpenExternal, AnswersEveryRowOfItsTable) {
  testing_support::Program program(testing_support::with_second_window(assemble(), "other"));
  program.run([&](shell::headless::HeadlessBackend& b) {
    auto app = program.handle();
    const std::string workspace = workspace_page("/app/doc");
    struct Case {
      std::optional<std::string> page;
      shell::Payload payload;
      std::string json;
      std::string opened;
      std::string label = "main";
    } cases[] = {
        {workspace, shell::Json{{"url", "https://docs.example.test/guide?x=1"}}, "null",
         "https://docs.example.test/guide?x=1"},
        {workspace, shell::Json{{"url", "HTTPS://Docs.Example.TEST/a b"}}, "null",
         "https://docs.example.test/a%20b"},
        {workspace, shell::Json{{"url", "mailto:team@example.test"}}, "null", "mailto:team@example.test"},
        {workspace, shell::Json{{"url", workspace_page("/f/share")}}, "null", workspace_page("/f/share")},
        {workspace, shell::Json{{"url", "/relative/path"}}, "\"This link is invalid.\"", ""},
        {workspace, shell::Json{{"url", "ftp://files.example.test/"}},
         "\"This link cannot be opened in the browser.\"", ""},
        {workspace, shell::Json{{"url", "file:///etc/passwd"}},
         "\"This link cannot be opened in the browser.\"", ""},
        {workspace, shell::Json{{"url", "https://user@example.test/"}},
         "\"This link cannot be opened in the browser.\"", ""},
        {testing_support::kLauncherPage, shell::Json{{"url", "not a url"}},
         "\"Open references from your Quenlix workspace.\"", ""},
        {"http://" + std::string(workspace_host()) + "/app", shell::Json{{"url", "https://example.test/"}},
         "\"Open references from your Quenlix workspace.\"", ""},
        {std::nullopt, shell::Json{{"url", "https://example.test/"}}, "\"The workspace is unavailable.\"", "",
         "other"},
        {workspace, shell::Json{{"url", "https://example.test/"}},
         "\"Open references from your Quenlix workspace.\"", "", "other"},
        // The arguments are read before the caller is checked.
        {testing_support::kLauncherPage, shell::Json::object(),
         "\"invalid argument \\\"url\\\" for command open_external: the command needs the key\"", ""},
        {workspace, shell::Json{{"link", "https://example.test/"}},
         "\"invalid argument \\\"url\\\" for command open_external: the command needs the key\"", ""},
        {workspace, shell::Json{{"url", 5}},
         "\"invalid argument \\\"url\\\" for command open_external: expected a string, found an integer\"",
         ""},
    };
    for (const auto& c : cases) {
      auto outcome = open_from(b, app, c.label, c.page, c.payload);
      EXPECT_EQ(outcome.json, c.json) << std::get<shell::Json>(c.payload).dump() << " from "
                                      << c.page.value_or("no page") << " in " << c.label;
      EXPECT_EQ(outcome.ok, c.json == "null");
      EXPECT_EQ(outcome.opened,
                c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    }

    // With every check passed, a failing system opener is the only way to reach the generic retry
    // sentence.
    b.fail_open_uri = true;
    auto failed = open_from(b, app, "main", workspace, shell::Json{{"url", "https://example.test/"}});
    EXPECT_EQ(failed.json, "\"The link could not be opened. Try again.\"");
  });
}

// Only 500 to 599 inclusive count as server errors: 499 and 600 open the workspace just as 200 and
// 404 do, and a request that failed outright gets the connection sentence.
TEST(OpenWorkspace, OnlyAServerErrorOrAFailedRequestKeepsTheConnectionScreen) {
  const std::string unavailable =
      "Quenlix is temporarily unavailable. Your saved work is safe. Try again shortly.";
  for (long status : {200L, 404L, 499L, 600L}) EXPECT_EQ(probe_failure(status), std::nullopt) << status;
  for (long status : {500L, 503L, 599L}) EXPECT_EQ(probe_failure(status), unavailable) << status;
  EXPECT_EQ(probe_failure(shell::make_error("timed out")),
            "Quenlix could not connect. Check your internet connection and try again.");
}

TEST(OpenWorkspace, AnswersBeforeAnyRequestWhenTheCallerIsNotTheConnectionScreen) {
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    auto window = program.handle().get_webview_window("main");
    ASSERT_TRUE(window);
    auto answer_for = [&] {
      std::optional<CommandResult> answer;
      open_workspace(*window, [&](CommandResult result) { answer = std::move(result); });
      // No probe was started: the answer came at once, on this thread.
      EXPECT_TRUE(answer);
      return answer && !answer->ok() ? answer->error().message : std::string("no failure");
    };
    // Main has loaded no page yet, so window.url() gives nothing and the first check answers.
    EXPECT_EQ(answer_for(), "The connection screen is unavailable.");
    for (const auto& page : {workspace_page(), std::string("https://example.test/"),
                             std::string("about:blank"), std::string("app://LOCALHOST/index.html")}) {
      b.load_page("main", page);
      EXPECT_EQ(answer_for(), "Open the workspace from the connection screen.") << page;
    }
  });
}

}  // namespace
}  // namespace quenlix
