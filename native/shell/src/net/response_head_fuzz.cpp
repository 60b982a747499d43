// libFuzzer target: the header lines curl hands over, as a run of response heads. Each head is
// a status (two bytes) and header lines up to a blank line. The detector must answer exactly at
// the blank line of the first head that curl neither skips (1xx) nor follows (3xx with a
// non-empty Location), with that head's status, and stay silent on every other line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "response_head.hpp"

namespace {

bool names_a_location(std::string_view line) {
  std::string lower;
  for (char c : line) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (!lower.starts_with("location:")) return false;
  for (char c : lower.substr(9)) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

[[noreturn]] void fail(const char* what, long status, std::string_view line) {
  std::fprintf(stderr, "response_head_fuzz: %s\n  status %ld, line: %.*s\n", what, status,
               static_cast<int>(line.size()), line.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  shell::net::FinalHeadDetector detector;
  while (input.size() >= 2) {
    // Mostly real statuses, now and then anything.
    const auto raw =
        static_cast<long>(static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1]));
    const long status = raw < 60000 ? 100 + raw % 500 : raw - 60000 - 100;
    input.remove_prefix(2);
    bool located = false;
    for (;;) {
      const auto end = input.find('\n');
      const std::string line(input.substr(0, end == input.npos ? input.size() : end + 1));
      input.remove_prefix(line.size());
      const bool blank = line == "\r\n" || line == "\n";
      const auto answer = detector.take(line, status);
      if (!blank) {
        if (answer) fail("answered on a header line", status, line);
        located = located || names_a_location(line);
        if (input.empty()) return 0;
        continue;
      }
      const bool skipped = (status >= 100 && status <= 199) || (status >= 300 && status <= 399 && located);
      if (skipped && answer) fail("answered for a head that curl goes past", status, line);
      if (!skipped && answer != std::optional<long>(status)) fail("missed the final head", status, line);
      if (!skipped) return 0;
      break;
    }
  }
  return 0;
}
