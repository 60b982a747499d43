#pragma once

#include <optional>
#include <string>

#include "dispatch.hpp"
#include "shell/http_probe.hpp"
#include "shell/once_function.hpp"

namespace quenlix {

// The sentence a probe's outcome ends the command with, or none when the service is reachable.
std::optional<std::string> probe_failure(const shell::net::ProbeResult& status);

// Probes the workspace with one HTTPS request and, when the service answers with anything but
// a server error, navigates the calling web view there. `reply` is called once, on whichever
// thread the outcome is known; the wait for the network holds no thread.
void open_workspace(const shell::WebviewWindow& window, shell::OnceFunction<void(CommandResult)> reply);

}  // namespace quenlix
