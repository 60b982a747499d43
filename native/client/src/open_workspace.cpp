#include "open_workspace.hpp"

#include "quenlix_probe_roots.hpp"
#include "shell/http_probe.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

constexpr const char* could_not_connect = "Quenlix could not connect. Check your internet connection and try again.";
constexpr const char* temporarily_unavailable =
    "Quenlix is temporarily unavailable. Your saved work is safe. Try again shortly.";

CommandResult open_after_probe(const shell::WebviewWindow& window, const shell::net::ProbeResult& status) {
  if (!status) return shell::make_error(could_not_connect);
  if (*status >= 500 && *status <= 599) return shell::make_error(temporarily_unavailable);
  if (!window.navigate(workspace_url())) return shell::make_error("The workspace could not be opened. Try again.");
  return shell::Json(nullptr);
}

}  // namespace

void open_workspace(const shell::WebviewWindow& window, std::function<void(CommandResult)> reply) {
  auto page = window.url();
  if (!page) return reply(shell::make_error("The connection screen is unavailable."));
  if (!is_app_url(*page)) return reply(shell::make_error("Open the workspace from the connection screen."));

  shell::net::ProbeRequest request{workspace_url().href(), std::string(quenlix_probe_roots())};
  auto started = shell::net::start_probe(std::move(request), [window, reply](shell::net::ProbeResult status) {
    // The network thread serves every probe: the rest of the command runs as a task again.
    window.app_handle().runtime().spawn([window, reply, status] { reply(open_after_probe(window, status)); });
  });
  if (!started) reply(shell::make_error("Quenlix could not prepare a connection."));
}

}  // namespace quenlix
