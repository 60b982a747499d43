/*
 * Parses a strict "major.minor.patch" version: three unsigned decimal numbers with no leading
 * zeros and nothing before or after. Any deviation yields the same invalid-version error.
 */
#include <charconv>

#include "shell/context.hpp"

namespace shell {

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer version;
  unsigned long long* parts[] = {&version.major, &version.minor, &version.patch};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return make_error("invalid version \"" + std::string(text) + "\"");
      ++at;
    }
    // Leading zeros are not allowed in a version's numbers, except for 0 itself.
    if (at != end && *at == '0' && at + 1 != end && at[1] != '.') {
      return make_error("invalid version \"" + std::string(text) + "\"");
    }
    // from_chars fails on an empty part, a sign, or a value beyond unsigned long long's range.
    auto [next, error] = std::from_chars(at, end, *parts[i]);
    if (error != std::errc() || next == at)
      return make_error("invalid version \"" + std::string(text) + "\"");
    at = next;
  }
  // Rejects trailing text such as "1.2.3-beta".
  if (at != end) return make_error("invalid version \"" + std::string(text) + "\"");
  return version;
}

}  // namespace shell
