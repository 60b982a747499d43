#pragma once

#include <string>

#include "dispatch.hpp"

namespace quenlix {

// Opens a reference link of the workspace page in the system's browser or mail program.
CommandResult open_external(const shell::WebviewWindow& window, const std::string& url);

}  // namespace quenlix
