#pragma once
// The page command that confirms a pending leave request and carries out its action.

#include <string>

#include "dispatch.hpp"

namespace quenlix {

// Runs as a task, off the main thread; `nonce` is the request's as the page received it.
CommandResult native_leave_complete(const shell::WebviewWindow& window, const std::string& nonce);

}  // namespace quenlix
