// Where the data files leave gaps: the equality rules of origins, and the letter case of
// hosts in special and non-special URLs.

#include <gtest/gtest.h>

#include "shell/url.hpp"

namespace shell::url {
namespace {

Url parse_ok(std::string_view input) {
  auto url = Url::parse(input);
  EXPECT_TRUE(url.has_value()) << input;
  return url.value_or(*Url::parse("invalid:"));
}

TEST(Origin, OpaqueEqualsOnlyItselfAndItsCopies) {
  const Origin a = Origin::opaque();
  const Origin b = Origin::opaque();
  const Origin a_copy = a;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(a.is_opaque());
  EXPECT_EQ(a, a);
  EXPECT_EQ(a, a_copy);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.serialize(), "null");
  // Every opaque-origin URL gets a new origin, even the same URL twice.
  const Url data = parse_ok("data:text/plain,x");
  EXPECT_NE(data.origin(), data.origin());
  EXPECT_NE(parse_ok("file:///tmp/x").origin(), parse_ok("file:///tmp/x").origin());
}

TEST(Origin, TupleNeverEqualsOpaque) {
  const Origin tuple = parse_ok("https://example.com/").origin();
  const Origin opaque = Origin::opaque();
  EXPECT_FALSE(tuple.is_opaque());
  EXPECT_NE(tuple, opaque);
  EXPECT_NE(opaque, tuple);
  // Not even an opaque origin that serialises like a tuple's text: there is none, "null" is
  // what every opaque origin serialises to.
  EXPECT_NE(parse_ok("sc://example.com/").origin(), tuple);
}

TEST(Origin, TuplesCompareSchemeHostAndPort) {
  const Origin origin = parse_ok("https://example.com/a?b#c").origin();
  EXPECT_EQ(origin, parse_ok("https://user:pw@EXAMPLE.com/other").origin());
  EXPECT_EQ(origin.serialize(), "https://example.com");
  EXPECT_EQ(origin.scheme(), "https");
  EXPECT_EQ(origin.host(), (Host{HostKind::domain, "example.com"}));
  EXPECT_EQ(origin.port(), std::nullopt);
  EXPECT_NE(origin, parse_ok("http://example.com/").origin());
  EXPECT_NE(origin, parse_ok("https://example.org/").origin());
  EXPECT_NE(origin, parse_ok("https://example.com:8443/").origin());
  EXPECT_EQ(parse_ok("https://example.com:8443/").origin().serialize(), "https://example.com:8443");
  // Same text, different kind of host.
  EXPECT_NE(Origin::tuple("https", Host{HostKind::domain, "1.2.3.4"}, std::nullopt),
            Origin::tuple("https", Host{HostKind::ipv4, "1.2.3.4"}, std::nullopt));
  EXPECT_EQ(parse_ok("https://1.2.3.4/").origin(),
            Origin::tuple("https", Host{HostKind::ipv4, "1.2.3.4"}, std::nullopt));
}

TEST(Origin, ExplicitDefaultPortIsDropped) {
  const Url url = parse_ok("https://example.com:443/");
  EXPECT_EQ(url.port(), std::nullopt);
  EXPECT_EQ(url.effective_port(), 443);
  EXPECT_EQ(url.origin(), parse_ok("https://example.com/").origin());
  EXPECT_EQ(url.origin().serialize(), "https://example.com");
  EXPECT_EQ(parse_ok("ws://example.com:80/").origin(), parse_ok("ws://example.com/").origin());
  // Building a tuple with the scheme's default port names the same origin.
  EXPECT_EQ(Origin::tuple("https", Host{HostKind::domain, "example.com"}, 443), url.origin());
  EXPECT_EQ(Origin::tuple("https", Host{HostKind::domain, "example.com"}, 443).port(), std::nullopt);
  // The default of another scheme is not dropped.
  EXPECT_EQ(parse_ok("http://example.com:443/").origin().serialize(), "http://example.com:443");
}

TEST(Origin, BlobTakesTheOriginOfAnHttpsInnerUrl) {
  const Url blob = parse_ok("blob:https://example.com:443/d3958f5c-0777-0845-9dcf-2cb28783acaf");
  const Origin origin = blob.origin();
  EXPECT_FALSE(origin.is_opaque());
  EXPECT_EQ(origin, parse_ok("https://example.com/").origin());
  EXPECT_EQ(origin.serialize(), "https://example.com");
  EXPECT_EQ(parse_ok("blob:http://example.com:8080/x").origin().serialize(), "http://example.com:8080");
}

TEST(Origin, BlobWithAnUnparsableOrOtherInnerUrlIsOpaque) {
  const Url unparsable = parse_ok("blob:d3958f5c-0777-0845-9dcf-2cb28783acaf");
  EXPECT_TRUE(unparsable.origin().is_opaque());
  EXPECT_NE(unparsable.origin(), unparsable.origin());
  EXPECT_TRUE(parse_ok("blob:https://exa mple.com/").origin().is_opaque());
  EXPECT_TRUE(parse_ok("blob:").origin().is_opaque());
  // Only http and https inner URLs lend their origin.
  EXPECT_TRUE(parse_ok("blob:ws://example.com/").origin().is_opaque());
  EXPECT_TRUE(parse_ok("blob:file:///tmp/x").origin().is_opaque());
  EXPECT_TRUE(parse_ok("blob:blob:https://example.com/").origin().is_opaque());
}

TEST(Host, NonSpecialHostKeepsItsCase) {
  const Url app = parse_ok("app://LocalHost/x");
  ASSERT_TRUE(app.host().has_value());
  EXPECT_EQ(app.host()->kind, HostKind::opaque);
  EXPECT_EQ(app.host()->text, "LocalHost");
  EXPECT_EQ(app.hostname(), "LocalHost");
  EXPECT_EQ(app.href(), "app://LocalHost/x");
  EXPECT_TRUE(app.origin().is_opaque());
}

TEST(Host, SpecialHostIsLowerCased) {
  const Url http = parse_ok("HTTP://App.LOCALHOST/");
  EXPECT_EQ(http.scheme(), "http");
  ASSERT_TRUE(http.host().has_value());
  EXPECT_EQ(http.host()->kind, HostKind::domain);
  EXPECT_EQ(http.host()->text, "app.localhost");
  EXPECT_EQ(http.href(), "http://app.localhost/");
  EXPECT_EQ(http.origin().serialize(), "http://app.localhost");
}

}  // namespace
}  // namespace shell::url
