// Every case of WPT's toascii.json, through domain_to_ascii and, as the file's tests do,
// through parsing "https://" + input + "/x".

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/url.hpp"
#include "testdata.hpp"

namespace shell::url {
namespace {

struct ToAsciiCase {
  std::size_t index = 0;
  nlohmann::json data;
};

// Shown as its input; each failing check prints its own expected value.
void PrintTo(const ToAsciiCase& c, std::ostream* os) { *os << c.data.at("input").dump(-1, ' ', true); }

std::vector<ToAsciiCase> load_cases() {
  std::vector<ToAsciiCase> cases;
  try {
    const nlohmann::json all = testing::load_testdata("toascii.json");
    for (const auto& entry : all) {
      if (entry.is_string()) continue;  // comment lines
      cases.push_back({cases.size(), entry});
    }
  } catch (const std::exception& e) {
    // Reported as one failing case rather than a crash while the tests are listed.
    cases = {{0, {{"input", "load_error"}, {"load_error", e.what()}}}};
  }
  return cases;
}

class ToAsciiData : public ::testing::TestWithParam<ToAsciiCase> {};

TEST_P(ToAsciiData, MatchesExpectation) {
  const nlohmann::json& t = GetParam().data;
  ASSERT_FALSE(t.contains("load_error")) << t.at("load_error").get<std::string>();
  const std::string input = t.at("input").get<std::string>();
  const auto url = Url::parse("https://" + input + "/x");
  const auto ascii = domain_to_ascii(input);

  if (t.at("output").is_null()) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    // The data is what the host parser makes of the input, so a domain_to_ascii result is
    // right when the host parser's later steps reject it: "xn--mhb.1" ends in a number and
    // is no IPv4 address.
    if (ascii) {
      EXPECT_FALSE(Url::parse("https://" + *ascii + "/x").has_value()) << "domain_to_ascii gave " << *ascii;
    }
    return;
  }
  const std::string output = t.at("output").get<std::string>();
  ASSERT_TRUE(ascii.has_value()) << "domain_to_ascii failed";
  EXPECT_EQ(*ascii, output);
  ASSERT_TRUE(url.has_value()) << "URL failed to parse";
  EXPECT_EQ(url->host_and_port(), output) << "host";
  EXPECT_EQ(url->hostname(), output) << "hostname";
  EXPECT_EQ(url->pathname(), "/x") << "pathname";
  EXPECT_EQ(url->href(), "https://" + output + "/x") << "href";
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAsciiData, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<ToAsciiCase>& info) {
                           return testing::case_name(info.param.index,
                                                     info.param.data.at("input").get<std::string>());
                         });

}  // namespace
}  // namespace shell::url
