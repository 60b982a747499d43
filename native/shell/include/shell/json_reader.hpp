#pragma once
// Reading a command's JSON text as it arrives from a page. Byte arrays of file chunks are tens
// of thousands of numbers long, which a general-purpose reader takes milliseconds over, so the
// text is read with a SIMD parser and converted; the result is the same value, with the same
// number kinds (unsigned, signed, with fraction or exponent), as the general reader's.

#include <optional>
#include <string_view>

#include "shell/ipc.hpp"

namespace shell {

// The JSON value of `text`, or none when it is no JSON.
std::optional<Json> read_json(std::string_view text);

}  // namespace shell
