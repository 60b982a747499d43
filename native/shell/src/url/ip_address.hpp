#pragma once
// IPv4 and IPv6 address parsing and serialisation (URL Standard, host parsing).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// "ends in a number": the last non-empty dot-separated label is all digits or an IPv4 number.
bool ends_in_a_number(std::string_view input);

// The IPv4 parser: one to four dot-separated decimal, octal ("0" prefix) or hex ("0x") parts.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
// Dotted decimal.
std::string serialize_ipv4(std::uint32_t address);

// The IPv6 parser, for the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex pieces, the first longest run of two or more zero pieces compressed to "::".
// Without brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace shell::url::detail
