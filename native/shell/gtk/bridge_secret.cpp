/*
 * Makes the bridge secret from kernel randomness as lowercase hex, and compares a given secret
 * with it without stopping at the first differing byte.
 */
#include "bridge_secret.hpp"

#include <sys/random.h>

#include <cerrno>
#include <array>
#include <cstdint>

namespace shell::gtk {

std::string make_bridge_secret() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may fill fewer bytes than asked, so each pass continues at `filled`; an
    // interrupted call (EINTR) is retried, and any other error or a zero result gives an empty
    // secret.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  // Each byte becomes two digits, high nibble first: 0x3c gives "3c".
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
  }
  return text;
}

bool secret_matches(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) difference |= expected[i] ^ given[i];
  return difference == 0;
}

}  // namespace shell::gtk
