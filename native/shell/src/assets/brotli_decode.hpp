#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::assets {

// The bytes of exactly one complete Brotli stream; nothing when the stream is damaged,
// truncated or followed by further bytes.
std::optional<std::string> brotli_decode(std::string_view stream);

}  // namespace shell::assets
