#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace embed {

// The text of each inline script element (a <script> without src) of an HTML document, in
// document order, with line ends as the engine's parser makes them (CR LF and CR become LF).
// Scripts inside comments are not scripts; other markup is not interpreted.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace embed
