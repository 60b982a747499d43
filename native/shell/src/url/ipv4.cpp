// URL Standard, 3.5 Host parsing: the IPv4 parser, the IPv4 number parser and the
// ends-in-a-number checker; 3.6 Host serializing: the IPv4 serializer.

#include <vector>

#include "ascii.hpp"
#include "ip_address.hpp"

namespace shell::url::detail {
namespace {

// Anything above 2^32 - 1 is out of range for every use, so the value saturates there.
constexpr std::uint64_t kSaturated = 0x100000000ULL;

// The IPv4 number parser (its validation error flag is not needed).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  // The last item of input split on '.', ignoring one trailing empty item.
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;  // parts would be ["", ""]: the last part is ""
    input.remove_suffix(1);
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool digits = true;
    for (const char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    parts.push_back(
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
    if (parts.size() > 5) return std::nullopt;
  }
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::uint64_t numbers[4] = {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto n = parse_ipv4_number(parts[i]);
    if (!n) return std::nullopt;
    numbers[i] = *n;
  }
  const std::size_t last = parts.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers[last] >= (1ULL << (8 * (5 - parts.size())))) return std::nullopt;
  std::uint64_t address = numbers[last];
  for (std::size_t i = 0; i < last; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

}  // namespace shell::url::detail
