#pragma once
// The host parser and the code point classes it uses.

#include <optional>
#include <string_view>

#include "shell/url.hpp"

namespace shell::url::detail {

// NUL, tab, LF, CR, space, # / : < > ? @ [ \ ] ^ |
bool is_forbidden_host_code_point(unsigned char c);
// The forbidden host code points, C0 controls, % and DEL.
bool is_forbidden_domain_code_point(unsigned char c);

// The host parser. `input` is UTF-8; is_opaque is "url is not special".
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace shell::url::detail
