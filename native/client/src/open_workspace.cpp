/*
 * Opens the workspace from the connection screen after one HTTPS probe. The caller's page is
 * checked first, and a refusal answers at once. Otherwise start_probe runs the request, and its
 * callback respawns the rest as a runtime task. open_after_probe then turns the outcome into an
 * error sentence or a navigation of the window to workspace_url.
 */
#include "open_workspace.hpp"

#include "quenlix_probe_roots.hpp"
#include "shell/http_probe.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

constexpr const char* kCouldNotConnect =
    "Quenlix could not connect. Check your internet connection and try again.";
constexpr const char* kTemporarilyUnavailable =
    "Quenlix is temporarily unavailable. Your saved work is safe. Try again shortly.";

CommandResult open_after_probe(const shell::WebviewWindow& window, const shell::net::ProbeResult& status) {
  // Navigation happens only when probe_failure finds nothing, so a 404 still opens the workspace.
  if (auto failure = probe_failure(status)) return shell::make_error(*failure);
  if (!window.navigate(workspace_url()))
    return shell::make_error("The workspace could not be opened. Try again.");
  return shell::Json(nullptr);
}

}  // namespace

std::optional<std::string> probe_failure(const shell::net::ProbeResult& status) {
  if (!status) return kCouldNotConnect;
  // A 503 gives the unavailable sentence; 499 and 600 fall through as reachable.
  if (*status >= 500 && *status <= 599) return kTemporarilyUnavailable;
  return std::nullopt;
}

void open_workspace(const shell::WebviewWindow& window, shell::OnceFunction<void(CommandResult)> reply) {
  auto page = window.url();
  if (!page) return std::move(reply)(shell::make_error("The connection screen is unavailable."));
  if (!is_app_url(*page)) {
    return std::move(reply)(shell::make_error("Open the workspace from the connection screen."));
  }

  // The built-in roots are read once and shared by every probe of the program's life.
  static const auto roots = shell::net::read_root_certificates(quenlix_probe_roots());
  shell::net::ProbeRequest request{.url = workspace_url().href(),
                                   .roots = roots,
                                   .time_limit = std::chrono::seconds(QUENLIX_PROBE_TIME_LIMIT_SECONDS),
                                   .max_redirects = QUENLIX_PROBE_MAX_REDIRECTS};
  // reply is moved into each lambda in turn, so the one callable is called once, from the task.
  auto done = [window, reply = std::move(reply)](shell::net::ProbeResult status) mutable {
    // The network thread serves every probe: the rest of the command runs as a task again.
    window.app_handle().runtime().spawn([window, reply = std::move(reply), status]() mutable {
      std::move(reply)(open_after_probe(window, status));
    });
  };
  shell::net::start_probe(std::move(request), std::move(done));
}

}  // namespace quenlix
