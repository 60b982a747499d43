#pragma once
// Finds the end of the final response head among the header lines that curl hands over: curl
// passes the heads of interim (1xx) responses and of the redirects it follows as well.

#include <optional>
#include <string_view>

namespace shell::net {

class FinalHeadDetector {
 public:
  // Takes one header line, its line ending included, of the response whose status is `status`.
  // Answers that status once the line is the blank line closing the final response's head.
  std::optional<long> take(std::string_view line, long status);

 private:
  bool has_location_ = false;
};

}  // namespace shell::net
