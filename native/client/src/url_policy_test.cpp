/*
 * Checks url_policy table by table. First each predicate is checked on parsed URLs. Then the hooks
 * are checked as installed on window main of the headless program, recording whether each
 * navigation or new window is allowed and which href reached the system's opener.
 */
#include "url_policy.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "program_test_support.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

shell::url::Url parse(const std::string& text) {
  auto url = shell::url::Url::parse(text);
  EXPECT_TRUE(url) << text;
  // A text that fails to parse fails the test and is replaced by about:blank, so the remaining
  // checks still run.
  return url ? *url : *shell::url::Url::parse("about:blank");
}

struct Case {
  std::string url;
  // The expected answers of is_external_url, is_app_url and is_workspace_url.
  bool external, app, workspace;
};

TEST(UrlPolicy, PredicatesSortEveryUrlIntoItsPlace) {
  const std::string host = workspace_host();
  const Case cases[] = {
      // url                                              external app    workspace
      {"HTTPS://" + host + "/app", true, false, true},
      {workspace_page("/any/path?q=1#frag"), true, false, true},
      {"https://" + host + ":443/app", true, false, true},
      {"https://" + host + ":8443/app", true, false, false},
      {"http://" + host + "/app", true, false, false},
      {"wss://" + host + "/app", false, false, false},
      {"https://user@" + host + "/app", false, false, false},
      {"https://:secret@" + host + "/app", false, false, false},
      {"https://sub." + host + "/app", true, false, false},
      {"https://" + host + ".evil.test/app", true, false, false},
      {"https://evil.test/?" + host, true, false, false},
      {"blob:https://" + host + "/5f0c", false, false, true},
      {"blob:https://evil.test/5f0c", false, false, false},
      {"mailto:team@example.test?subject=Hi", true, false, false},
      {"http://127.0.0.1:8080/", true, false, false},
      {"app://localhost/index.html", false, true, false},
      {"app://LOCALHOST/index.html", false, false, false},
      {"app://other/index.html", false, false, false},
      {"app://localhost:8080/index.html", false, false, false},
      {"app://localhost:80/index.html", false, false, false},
      {"app://user:pw@localhost/index.html", false, false, false},
      {"app://:pw@localhost/index.html", false, false, false},
      {"http://app.localhost/index.html", true, false, false},
      {"HTTP://APP.LOCALHOST:8080/x", true, false, false},
      {"http://user:pw@app.localhost/", false, false, false},
      {"https://app.localhost/", true, false, false},
      {"http://localhost/", true, false, false},
      {"ftp://example.test/", false, false, false},
      {"tel:+123", false, false, false},
      {"file:///etc/passwd", false, false, false},
      {"data:text/html,hi", false, false, false},
      {"javascript:alert(1)", false, false, false},
      {"about:blank", false, false, false},
  };
  for (const auto& c : cases) {
    auto url = parse(c.url);
    EXPECT_EQ(is_external_url(url), c.external) << c.url;
    EXPECT_EQ(is_app_url(url), c.app) << c.url;
    EXPECT_EQ(is_workspace_url(url), c.workspace) << c.url;
  }
}

// Through window main as the setup hook makes it, so each hook is checked where it is installed.
TEST(UrlPolicy, HooksKeepWindowMainOnItsOriginsAndHandOutsideLinksToTheSystem) {
  const std::string host = workspace_host();
  struct Hook {
    std::string url;
    // Whether the navigation hook lets main go there, and whether it handed the URL to the system.
    bool navigation_allowed, navigation_opens;
    // The same pair for the new-window hook.
    bool new_window_allowed, new_window_opens;
  } hooks[] = {
      // url                                   navigation     new window
      {"app://localhost/index.html", true, false, false, false},
      {"http://app.localhost/index.html", false, true, false, true},  // any local process may serve it
      {"http://app.localhost:8080/index.html", false, true, false, true},
      {"app://localhost:8080/index.html", false, false, false, false},
      {workspace_page("/app/doc?x#y"), true, false, true, false},
      {"https://example.test/page", false, true, false, true},
      {"mailto:a@example.test", false, true, false, true},
      {"http://" + host + "/app", false, true, false, true},
      {"https://user@" + host + "/app", false, false, false, false},
      {"about:blank", false, false, false, false},
      {"data:text/html,x", false, false, false, false},
      {"file:///tmp/x", false, false, false, false},
      {"tel:+123", false, false, false, false},
  };
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend& b) {
    // std::exchange empties the record as it reads it, and the expected entry is the parsed href,
    // not the text as written.
    auto handed_over = [&](bool expected, const std::string& url) {
      auto opened = std::exchange(b.opened_uris, {});
      return opened == (expected ? std::vector<std::string>{parse(url).href()} : std::vector<std::string>{});
    };
    for (const auto& h : hooks) {
      // Each row starts from the workspace page, so every navigation is judged from the same
      // place.
      b.load_page("main", workspace_page());
      b.opened_uris.clear();
      EXPECT_EQ(b.navigate_main_frame("main", h.url), h.navigation_allowed) << h.url;
      EXPECT_TRUE(handed_over(h.navigation_opens, h.url)) << "navigation to " << h.url;
      EXPECT_EQ(b.request_new_window("main", h.url) == shell::NewWindowResponse::allow, h.new_window_allowed)
          << h.url;
      EXPECT_TRUE(handed_over(h.new_window_opens, h.url)) << "new window for " << h.url;
    }

    // With the system's opener failing, both hooks still refuse and no message is recorded: the
    // failure is dropped silently.
    b.fail_open_uri = true;
    EXPECT_FALSE(b.navigate_main_frame("main", "https://example.test/"));
    EXPECT_EQ(b.request_new_window("main", "https://example.test/"), shell::NewWindowResponse::deny);
    EXPECT_TRUE(b.messages.empty());
  });
}

}  // namespace
}  // namespace quenlix
