#pragma once
// UTF-8 decoding with replacement, as the Encoding Standard's UTF-8 decoder does it.

#include <string>
#include <string_view>

namespace shell::url::detail {

// True when every byte is below 0x80.
bool is_ascii(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal ill-formed subsequence replaced by U+FFFD, the way
// "UTF-8 decode without BOM" (then re-encoding) turns bytes into scalar values.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace shell::url::detail
