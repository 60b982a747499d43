#include "response_head.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell::net {
namespace {

using Head = std::pair<long, std::vector<std::string>>;

// Feeds the heads as curl passes them, and answers what the detector answered on the last line.
std::optional<long> final_status(const std::vector<Head>& heads) {
  FinalHeadDetector detector;
  std::optional<long> answer;
  for (const auto& [status, lines] : heads) {
    for (const std::string& line : lines) {
      EXPECT_FALSE(answer) << "answered before the last line";
      answer = detector.take(line, status);
    }
  }
  return answer;
}

TEST(FinalHeadDetector, SkipsInterimResponsesAndFollowedRedirects) {
  const struct {
    const char* name;
    std::vector<Head> heads;
    std::optional<long> answer;
  } cases[] = {
      {"plain", {{200, {"HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "\r\n"}}}, 200},
      {"bare newline", {{404, {"HTTP/1.1 404 Not Found\n", "\n"}}}, 404},
      {"interim",
       {{103, {"HTTP/1.1 103 Early Hints\r\n", "\r\n"}}, {200, {"HTTP/1.1 200 OK\r\n", "\r\n"}}},
       200},
      {"redirect",
       {{302, {"HTTP/1.1 302 Found\r\n", "location: /next\r\n", "\r\n"}},
        {401, {"HTTP/1.1 401 No\r\n", "\r\n"}}},
       401},
      {"redirect pending", {{301, {"HTTP/1.1 301 Moved\r\n", "LOCATION:/next\r\n", "\r\n"}}}, std::nullopt},
      {"3xx without location", {{304, {"HTTP/1.1 304 Not Modified\r\n", "\r\n"}}}, 304},
      {"empty location", {{302, {"HTTP/1.1 302 Found\r\n", "Location:  \r\n", "\r\n"}}}, 302},
      {"location on a non-redirect", {{200, {"HTTP/1.1 200 OK\r\n", "Location: /x\r\n", "\r\n"}}}, 200},
      {"look-alike header", {{302, {"HTTP/1.1 302 Found\r\n", "Locations: /x\r\n", "\r\n"}}}, 302},
  };
  for (const auto& c : cases) EXPECT_EQ(final_status(c.heads), c.answer) << c.name;
}

}  // namespace
}  // namespace shell::net
