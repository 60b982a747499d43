#pragma once

#include <string>
#include <string_view>

namespace embed {

// The content-security-policy source that admits a script: 'sha256-<Base64 of the SHA-256 of
// the text>', quotes included. Each CR LF becomes LF first, so a script hashes the same whichever
// line ends it was saved with.
std::string script_hash(std::string_view script);

}  // namespace embed
