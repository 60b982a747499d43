// URL Standard, 3.5 Host parsing: the host parser and the opaque-host parser. IPv6 in
// brackets, opaque hosts of non-special URLs, and domains (through domain to ASCII, 3.3 IDNA),
// which become IPv4 addresses when they end in a number.

#include "host.hpp"

#include "ascii.hpp"
#include "ip_address.hpp"
#include "percent_encoding.hpp"
#include "utf8.hpp"

namespace shell::url::detail {

// 3.2 Host miscellaneous: forbidden host and domain code points.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

namespace {

// 3.5 Host parsing: the opaque-host parser (steps 2 and 3 are validation errors alone).
std::optional<Host> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (input.empty()) return Host{};
  Host host{HostKind::opaque, {}};
  percent_encode(host.text, input, EncodeSet::c0_control);
  return host;
}

}  // namespace

// 3.5 Host parsing: the host parser.
std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host{HostKind::ipv6, "[" + serialize_ipv6(*address) + "]"};
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return std::nullopt;  // the callers never pass an empty special host

  std::optional<std::string> ascii;
  if (input.find('%') == std::string_view::npos) {
    // The parser's input is already valid UTF-8.
    ascii = domain_to_ascii(input, false);
  } else {
    ascii = domain_to_ascii(replace_invalid_utf8(percent_decode(input)), false);
  }
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return Host{HostKind::ipv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::domain, std::move(*ascii)};
}

}  // namespace shell::url::detail
