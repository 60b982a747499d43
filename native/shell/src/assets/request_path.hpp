#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::assets {

// The table key that a percent-encoded URL path asks for: the percent-decoded path, with "/"
// standing for "/index.html". Nothing when the decoded bytes are not valid UTF-8 or contain NUL.
std::optional<std::string> table_key_for(std::string_view url_path);

}  // namespace shell::assets
