#include "url_policy.hpp"

#include <gtest/gtest.h>

#include "program_test_support.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

shell::url::Url parse(const std::string& text) {
  auto url = shell::url::Url::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : *shell::url::Url::parse("about:blank");
}

struct Case {
  std::string url;
  bool external, app, workspace;
};

TEST(UrlPolicy, PredicatesSortEveryUrlIntoItsPlace) {
  const std::string host = workspace_host();
  const Case cases[] = {
      // url                                              external app    workspace
      {"HTTPS://" + host + "/app",                        true,    false, true},
      {workspace_page("/any/path?q=1#frag"),              true,    false, true},
      {"https://" + host + ":443/app",                    true,    false, true},
      {"https://" + host + ":8443/app",                   true,    false, false},
      {"http://" + host + "/app",                         true,    false, false},
      {"wss://" + host + "/app",                          false,   false, false},
      {"https://user@" + host + "/app",                   false,   false, false},
      {"https://:secret@" + host + "/app",                false,   false, false},
      {"https://sub." + host + "/app",                    true,    false, false},
      {"https://" + host + ".evil.test/app",              true,    false, false},
      {"https://evil.test/?" + host,                      true,    false, false},
      {"blob:https://" + host + "/5f0c",                  false,   false, true},
      {"blob:https://evil.test/5f0c",                     false,   false, false},
      {"mailto:team@example.test?subject=Hi",             true,    false, false},
      {"http://127.0.0.1:8080/",                          true,    false, false},
      {"app://localhost/index.html",                      false,   true,  false},
      {"app://LOCALHOST/index.html",                      false,   false, false},
      {"app://other/index.html",                          false,   false, false},
      {"app://localhost:8080/index.html",                 false,   false, false},
      {"app://localhost:80/index.html",                   false,   false, false},
      {"app://user:pw@localhost/index.html",              false,   false, false},
      {"app://:pw@localhost/index.html",                  false,   false, false},
      {"http://app.localhost/index.html",                 true,    false, false},
      {"HTTP://APP.LOCALHOST:8080/x",                     true,    false, false},
      {"http://user:pw@app.localhost/",                   false,   false, false},
      {"https://app.localhost/",                          true,    false, false},
      {"http://localhost/",                               true,    false, false},
      {"ftp://example.test/",                             false,   false, false},
      {"tel:+123",                                        false,   false, false},
      {"file:///etc/passwd",                              false,   false, false},
      {"data:text/html,hi",                               false,   false, false},
      {"javascript:alert(1)",                             false,   false, false},
      {"about:blank",                                     false,   false, false},
  };
  for (const auto& c : cases) {
    auto url = parse(c.url);
    EXPECT_EQ(is_external_url(url), c.external) << c.url;
    EXPECT_EQ(is_app_url(url), c.app) << c.url;
    EXPECT_EQ(is_workspace_url(url), c.workspace) << c.url;
  }
}

TEST(UrlPolicy, HooksKeepWindowMainOnItsOriginsAndHandOutsideLinksToTheSystem) {
  testing_support::Program program;
  auto app = program.handle();
  auto& backend = program.backend();
  struct Hook {
    std::string url;
    bool navigation_allowed;
    bool new_window_allowed;
    bool handed_to_system;  // by either hook
  } hooks[] = {
      {"app://localhost/index.html", true, false, false},
      {"http://app.localhost/index.html", false, false, true},  // any local process may serve it
      {"http://app.localhost:8080/index.html", false, false, true},
      {"app://localhost:8080/index.html", false, false, false},
      {workspace_page("/app/doc?x#y"), true, true, false},
      {"https://example.test/page", false, false, true},
      {"mailto:a@example.test", false, false, true},
      {"http://" + std::string(workspace_host()) + "/app", false, false, true},
      {"https://user@" + std::string(workspace_host()) + "/app", false, false, false},
      {"about:blank", false, false, false},
      {"data:text/html,x", false, false, false},
      {"file:///tmp/x", false, false, false},
      {"tel:+123", false, false, false},
  };
  for (const auto& h : hooks) {
    backend.opened_uris.clear();
    EXPECT_EQ(handle_navigation(app, parse(h.url)), h.navigation_allowed) << h.url;
    auto navigation_opened = backend.opened_uris;
    backend.opened_uris.clear();
    EXPECT_EQ(handle_new_window(app, parse(h.url)) == shell::NewWindowResponse::allow, h.new_window_allowed) << h.url;
    auto opened = navigation_opened.empty() ? backend.opened_uris : navigation_opened;
    EXPECT_EQ(!opened.empty(), h.handed_to_system) << h.url;
    if (!opened.empty()) {
      EXPECT_EQ(opened.front(), parse(h.url).href());
    }
  }

  backend.fail_open_uri = true;
  EXPECT_FALSE(handle_navigation(app, parse("https://example.test/")));
  EXPECT_EQ(handle_new_window(app, parse("https://example.test/")), shell::NewWindowResponse::deny);
}

}  // namespace
}  // namespace quenlix
