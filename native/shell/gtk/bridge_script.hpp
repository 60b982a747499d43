#pragma once
// The page bridge's two scripts. The relay runs in a script world of its own, which page
// script cannot reach: it alone can post to the engine's message handler, which exists in that
// world only. The stub runs in the page's world and defines window.__SHELL__.core.invoke; it
// holds nothing that a page could use to call as another document, and reaches the relay
// through events on its own document.

#include <string>
#include <string_view>

namespace shell::gtk {

// Ends the user agent of a window that a page opened. The relay stays out of such windows,
// which share their opener's content manager.
inline constexpr std::string_view kOpenedWindowAgentSuffix = " OpenedWindow";

// The script world of the relay and of the message handler.
inline constexpr const char* kBridgeWorldName = "shellBridge";

// Runs in kBridgeWorldName at document start, top frame only; posts to `handler_name`.
std::string bridge_relay_script(std::string_view handler_name);
// Runs in the page's world at document start, top frame only.
std::string bridge_stub_script();

}  // namespace shell::gtk
