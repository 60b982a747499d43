#include <gtest/gtest.h>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

struct ParsedCase {
  const char* input;
  const char* protocol;
  const char* username;
  const char* password;
  const char* hostname;
  const char* port;
  const char* pathname;
  const char* search;
  const char* hash;
};

TEST(UrlPattern, ParsesComponentsWithDefaults) {
  const ParsedCase cases[] = {
      {"https://workspace.example/*", "https", "*", "*", "workspace.example", "", "/*", "*", "*"},
      {"https://workspace.example", "https", "*", "*", "workspace.example", "", "*", "*", "*"},
      {"https://workspace.example/", "https", "*", "*", "workspace.example", "", "*", "*", "*"},
      {"https://workspace.example/?a=1", "https", "*", "*", "workspace.example", "", "*", "a=1", "*"},
      {"HTTPS://Workspace.Example:443/app?x=1#top", "https", "*", "*", "workspace.example", "", "/app", "x=1",
       "top"},
      {"https://workspace.example:08443/a#", "https", "*", "*", "workspace.example", "8443", "/a", "*", ""},
      {"http://workspace.example:80/a?", "http", "*", "*", "workspace.example", "", "/a", "", "*"},
      {"*://workspace.example:443/*", "*", "*", "*", "workspace.example", "443", "/*", "*", "*"},
      {"https://*.example:*/*", "https", "*", "*", "*.example", "*", "/*", "*", "*"},
      {"https://u:p@workspace.example/", "https", "u", "p", "workspace.example", "", "*", "*", "*"},
      {"https://u@workspace.example/", "https", "u", "*", "workspace.example", "", "*", "*", "*"},
      {"https://:@workspace.example/", "https", "", "", "workspace.example", "", "*", "*", "*"},
      {"https://workspace.example/a\\:b\\?", "https", "*", "*", "workspace.example", "", "/a\\:b\\?", "*",
       "*"},
  };
  for (const auto& c : cases) {
    auto pattern = UrlPattern::parse(c.input);
    ASSERT_TRUE(pattern) << c.input << ": " << pattern.error().message;
    EXPECT_EQ(pattern->text(), c.input);
    EXPECT_EQ(pattern->protocol(), c.protocol) << c.input;
    EXPECT_EQ(pattern->username(), c.username) << c.input;
    EXPECT_EQ(pattern->password(), c.password) << c.input;
    EXPECT_EQ(pattern->hostname(), c.hostname) << c.input;
    EXPECT_EQ(pattern->port(), c.port) << c.input;
    EXPECT_EQ(pattern->pathname(), c.pathname) << c.input;
    EXPECT_EQ(pattern->search(), c.search) << c.input;
    EXPECT_EQ(pattern->hash(), c.hash) << c.input;
  }
}

TEST(UrlPattern, RefusesWhatItDoesNotSupport) {
  const char* refused[] = {
      "/app/*",                             // relative
      "workspace.example/*",                // no protocol
      "https:workspace.example/*",          // no "//"
      "://workspace.example/*",             // empty protocol
      "https:///app",                       // empty hostname
      "https://workspace.example/:id",      // named group
      "https://workspace.example/(\\d+)",   // regexp group
      "https://workspace.example/{app}",    // group
      "https://workspace.example/*?",       // modifier on a wildcard
      "https://workspace.example/app+",     // modifier
      "https://workspace.example/?a?b",     // modifier in the search
      "https://[::1]/",                     // IPv6 hostname
      "https://work%73pace.example/",       // forbidden hostname character
      "https://workspace.example:99999/",   // port out of range
      "https://workspace.example:8a/",      // port not a number
      "https://work space.example/",        // space
      "https://w\xc3\xb6rkspace.example/",  // non-ASCII
      "htt_ps://workspace.example/",        // not a scheme character
      "https://workspace.example/app\\",    // lone backslash
  };
  for (const char* input : refused) {
    auto pattern = UrlPattern::parse(input);
    ASSERT_FALSE(pattern) << input;
    EXPECT_NE(pattern.error().message.find(input), std::string::npos) << pattern.error().message;
  }
}

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(UrlPattern, MatchesUrlsComponentByComponent) {
  const char* workspace = "https://workspace.example/*";
  const MatchCase cases[] = {
      {workspace, "https://workspace.example/app", true},
      {workspace, "https://workspace.example/", true},
      {workspace, "https://workspace.example/app/x/y?q=1&r=2#section", true},
      {workspace, "https://WORKSPACE.example/app", true},
      {workspace, "https://workspace.example:443/app", true},
      {workspace, "https://workspace.example:8443/app", false},
      {workspace, "http://workspace.example/app", false},
      {workspace, "wss://workspace.example/app", false},
      {workspace, "https://sub.workspace.example/app", false},
      {workspace, "https://workspace.example.evil.test/app", false},
      {workspace, "https://evil.test/?next=https://workspace.example/app", false},
      {workspace, "https://evil.test/#https://workspace.example/app", false},
      {workspace, "https://user:secret@workspace.example/app", true},
      {"https://:@workspace.example/*", "https://user:secret@workspace.example/app", false},
      {"https://:@workspace.example/*", "https://workspace.example/app", true},
      {"https://workspace.example:8443/*", "https://workspace.example:8443/app", true},
      {"https://workspace.example:8443/*", "https://workspace.example/app", false},
      {"https://*.workspace.example/*", "https://a.b.workspace.example/", true},
      {"https://*.workspace.example/*", "https://workspace.example/", false},
      {"https://*.workspace.example/*", "https://evilworkspace.example/", false},
      {"https://workspace.example/docs/*", "https://workspace.example/docs/a", true},
      {"https://workspace.example/docs/*", "https://workspace.example/docs", false},
      {"https://workspace.example/app?mode=*", "https://workspace.example/app?mode=edit", true},
      {"https://workspace.example/app?mode=*", "https://workspace.example/app", false},
      {"https://workspace.example/app#", "https://workspace.example/app#top", false},
      {"https://workspace.example/app#", "https://workspace.example/app", true},
      {"https://workspace.example", "https://workspace.example/any/path?q", true},
      {"*://workspace.example/*", "http://workspace.example/", true},
      {"https://Workspace.Example/*", "https://workspace.example/", true},
      {"sc://Host.Example/*", "sc://Host.Example/x", true},
      {"sc://Host.Example/*", "sc://host.example/x", false},
      {"sc://host.example/*", "sc://Host.Example/x", false},
      {"s*://Host/*", "sc://Host/x", true},
  };
  for (const auto& c : cases) {
    auto pattern = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().message;
    auto url = url::Url::parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " against " << c.url;
  }
}

}  // namespace
}  // namespace shell::acl
