#pragma once
// The program's built-in configuration: identity, window main, security settings, packaging.

#include "shell/context.hpp"

namespace quenlix {

inline constexpr const char* kProductName = "Quenlix";
inline constexpr const char* kAppIdentifier = "app.quenlix.client";
inline constexpr const char* kMainWindowLabel = "main";

// The content security policy of the built-in pages.
std::string content_security_policy();
shell::WindowEntry main_window_entry();
shell::Config app_config();

}  // namespace quenlix
