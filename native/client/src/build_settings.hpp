#pragma once
// What a build of the program is made for. The values come from the build-settings library that
// the executable links, so that the test build of the program shares everything else.

#include <string_view>

namespace quenlix {

// The host of the fixed workspace URL.
const char* workspace_host();
// The same host as the print plugin's own copy: the plugin asks the program's URL policy nothing.
std::string_view print_plugin_workspace_host();

}  // namespace quenlix
