#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shell::gtk {

inline constexpr std::size_t kSecretLength = 64;

// 256 random bits from the kernel, as kSecretLength hex digits. Empty when the kernel cannot give them,
// and a bridge without a secret then refuses every call.
std::string make_bridge_secret();

// Compares in time independent of where the texts differ.
bool secret_matches(std::string_view expected, std::string_view given);

}  // namespace shell::gtk
