// Every case of WPT's urltestdata.json: href, each API component, search params and origin,
// or failure.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/url.hpp"
#include "testdata.hpp"

namespace shell::url {
namespace {

struct UrlCase {
  std::size_t index = 0;  // position among the file's test objects
  nlohmann::json data;
};

// Shown as "input" (against "base"); each failing check prints its own expected value.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.data.at("input").dump(-1, ' ', true);
  // A missing "base" and a null one both count as no base here.
  if (c.data.contains("base") && !c.data.at("base").is_null())
    *os << " against " << c.data.at("base").dump(-1, ' ', true);
}

std::vector<UrlCase> load_cases() {
  std::vector<UrlCase> cases;
  try {
    const nlohmann::json all = testing::load_testdata("urltestdata.json");
    for (const auto& entry : all) {
      if (entry.is_string()) continue;  // comment lines
      // The index is taken before the push, so it counts test objects only; with string, object,
      // string, object the objects get 0 and 1.
      cases.push_back({cases.size(), entry});
    }
  } catch (const std::exception& e) {
    // Reported as one failing case rather than a crash while the tests are listed.
    cases = {{0, {{"input", "load_error"}, {"load_error", e.what()}}}};
  }
  return cases;
}

class UrlTestData : public ::testing::TestWithParam<UrlCase> {};

// at() throws when a key is absent, which fails the case, so every object needs "input" and "base"
// (null or not).
TEST_P(UrlTestData, MatchesExpectation) {
  const nlohmann::json& t = GetParam().data;
  ASSERT_FALSE(t.contains("load_error")) << t.at("load_error").get<std::string>();
  const std::string input = t.at("input").get<std::string>();

  std::optional<Url> base;
  if (!t.at("base").is_null()) {
    base = Url::parse(t.at("base").get<std::string>());
  }
  std::optional<Url> url;
  // When a base is given but fails to parse, url stays empty, which matches a "failure" case whose
  // base is the reason.
  if (t.at("base").is_null() || base) url = Url::parse(input, base ? &*base : nullptr);

  // A missing "failure" key means the case is expected to parse.
  if (t.value("failure", false)) {
    // GoogleTest evaluates the streamed message only when the check fails, so url is dereferenced
    // only when it holds a value.
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  // Stops the case here so that a bad base is reported apart from a bad input.
  ASSERT_TRUE(base || t.at("base").is_null()) << "base failed to parse";
  ASSERT_TRUE(url.has_value()) << "failed to parse";
  EXPECT_EQ(url->href(), t.at("href").get<std::string>()) << "href";
  EXPECT_EQ(url->protocol(), t.at("protocol").get<std::string>()) << "protocol";
  EXPECT_EQ(url->username(), t.at("username").get<std::string>()) << "username";
  EXPECT_EQ(url->password(), t.at("password").get<std::string>()) << "password";
  // The data's "host" includes the port, so it is compared with host_and_port rather than
  // hostname.
  EXPECT_EQ(url->host_and_port(), t.at("host").get<std::string>()) << "host";
  EXPECT_EQ(url->hostname(), t.at("hostname").get<std::string>()) << "hostname";
  EXPECT_EQ(url->port_text(), t.at("port").get<std::string>()) << "port";
  EXPECT_EQ(url->pathname(), t.at("pathname").get<std::string>()) << "pathname";
  EXPECT_EQ(url->search(), t.at("search").get<std::string>()) << "search";
  EXPECT_EQ(url->hash(), t.at("hash").get<std::string>()) << "hash";
  if (t.contains("searchParams")) {
    // The query is parsed as form-urlencoded and serialised again, so the expected string is the
    // re-encoded pairs; a URL without a query is treated as "".
    EXPECT_EQ(serialize_form_urlencoded(parse_form_urlencoded(url->query().value_or(""))),
              t.at("searchParams").get<std::string>())
        << "searchParams";
  }
  if (t.contains("origin")) {
    EXPECT_EQ(url->origin().serialize(), t.at("origin").get<std::string>()) << "origin";
  }
  // The href is a URL string that parses back to itself.
  const auto again = Url::parse(url->href());
  // The round trip is checked in addition to the data, so any parsed URL whose href fails it fails
  // the case.
  ASSERT_TRUE(again.has_value()) << "href does not parse";
  EXPECT_EQ(again->href(), url->href()) << "href is not idempotent";
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                           // The index prefix makes each name unique even when two inputs share
                           // the same letters and digits.
                           return testing::case_name(info.param.index,
                                                     info.param.data.at("input").get<std::string>());
                         });

}  // namespace
}  // namespace shell::url
