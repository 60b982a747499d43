#pragma once
// The origin under which the shell serves its built-in files. Only this exact origin counts as
// local: its plain-http look-alike on "*.localhost" resolves to this machine, where any process
// may answer for it, so it is an outside address like any other.

#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell {

inline constexpr std::string_view kLocalOrigin = "app://localhost";
// The private scheme that the backend registers for the built-in files.
inline constexpr std::string_view kLocalScheme = kLocalOrigin.substr(0, kLocalOrigin.find(':'));

// Whether `url` is on the local origin: its scheme and host, no port and no credentials.
bool is_local_origin(const url::Url& url);

// The local URL of a built-in file; `path` has no leading "/", as in "index.html".
std::string local_url(std::string_view path);

}  // namespace shell
