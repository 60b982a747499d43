#pragma once

#include <functional>

#include "dispatch.hpp"

namespace quenlix {

// Probes the workspace with one HTTPS request and, when the service answers with anything but
// a server error, navigates the calling web view there. `reply` is called once, on whichever
// thread the outcome is known; the wait for the network holds no thread.
void open_workspace(const shell::WebviewWindow& window, std::function<void(CommandResult)> reply);

}  // namespace quenlix
