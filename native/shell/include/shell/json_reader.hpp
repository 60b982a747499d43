#pragma once
// Reading a command's JSON text as it arrives from a page. Byte arrays of file chunks are tens
// of thousands of numbers long, which a general-purpose reader takes milliseconds over, so the
// text is read with a SIMD parser and converted; the result is the same value, with the same
// number kinds (unsigned, signed, with fraction or exponent), as the general reader's, with one
// difference: a non-empty array of integers from 0 to 255 written as plain digits ("[0,17,255]",
// as JSON.stringify writes it) is one binary value holding those bytes, not one value per
// number. A reader of arrays takes both forms (see bytes_argument).

#include <optional>
#include <string_view>

#include "shell/ipc.hpp"

namespace shell {

// The JSON value of `text`, or none when it is no JSON.
std::optional<Json> read_json(std::string_view text);

// `value` with each binary value written out as the array of numbers that it was read from, as
// the page wrote it: what to write `value` as JSON text from.
Json plain_json(const Json& value);

}  // namespace shell
