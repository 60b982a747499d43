// WPT's IdnaTestV2.json (Unicode's IDNA conformance data, minus the Bidi and STD3 cases), as
// WPT's IdnaTestV2.window.js runs it: through parsing "https://" + input + "/x" with the code
// points that would end the host percent-encoded. It mostly checks ICU's UTS #46 data, so
// its 2031 cases run as one test (one process under ctest) that names each failing input.

#include <gtest/gtest.h>

#include <string>

#include "shell/url.hpp"
#include "testdata.hpp"

namespace shell::url {
namespace {

// WPT's encodeHostEndingCodePoints().
std::string encode_host_ending_code_points(const std::string& input) {
  std::string out;
  for (const char c : input) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '#':
        out += "%23";
        break;
      case '\\':
        out += "%5C";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Empty when the case passes, else what went wrong.
std::string check_case(const nlohmann::json& t) {
  const std::string input = t.at("input").get<std::string>();
  const auto url = Url::parse("https://" + encode_host_ending_code_points(input) + "/x");
  if (t.at("output").is_null()) return url ? "parsed as " + url->href() + ", expected failure" : "";
  const std::string output = t.at("output").get<std::string>();
  if (!url) return "failed to parse, expected host " + output;
  if (url->host_and_port() != output || url->hostname() != output || url->pathname() != "/x" ||
      url->href() != "https://" + output + "/x") {
    return "gave " + url->href() + ", expected https://" + output + "/x";
  }
  return "";
}

TEST(IdnaTestV2, EveryCaseMatches) {
  const nlohmann::json all = testing::load_testdata("IdnaTestV2.json");
  std::size_t checked = 0;
  std::size_t index = 0;
  for (const auto& t : all) {
    if (t.is_string()) continue;  // header lines
    const std::size_t this_index = index++;
    // WPT skips the empty input too: "https:///x" has no host to test.
    if (t.at("input").get<std::string>().empty()) continue;
    ++checked;
    const std::string problem = check_case(t);
    if (!problem.empty()) {
      ADD_FAILURE() << "case " << this_index << " " << t.at("input").dump(-1, ' ', true)
                    << (t.contains("comment") ? " (" + t.at("comment").get<std::string>() + ")" : "") << ": "
                    << problem;
    }
  }
  EXPECT_EQ(checked, 2031U);
}

}  // namespace
}  // namespace shell::url
