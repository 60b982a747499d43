#include "response_head.hpp"

#include <algorithm>
#include <cctype>

namespace shell::net {
namespace {

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == text.npos; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<long> FinalHeadDetector::take(std::string_view line, long status) {
  constexpr std::string_view kLocation = "location:";
  if (line != "\r\n" && line != "\n") {
    // curl follows a 3xx only when it names a non-empty Location.
    if (starts_with_ignoring_case(line, kLocation) && !is_blank(line.substr(kLocation.size()))) {
      has_location_ = true;
    }
    return std::nullopt;
  }
  const bool interim = status >= 100 && status < 200;
  const bool followed = status >= 300 && status < 400 && has_location_;
  has_location_ = false;
  if (interim || followed) return std::nullopt;
  return status;
}

}  // namespace shell::net
