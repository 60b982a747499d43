#pragma once

#include <string>
#include <string_view>

namespace shell::gtk {

// Ends the user agent of a window that a page opened. The bridge script stays out of such
// windows, which share their opener's content manager.
inline constexpr std::string_view kOpenedWindowAgentSuffix = " OpenedWindow";

// The page bridge for one web view: defines window.__SHELL__.core.invoke in the top frame,
// posting to the script-message handler `handler_name` with `secret` on every call.
std::string bridge_script(std::string_view handler_name, std::string_view secret);

}  // namespace shell::gtk
