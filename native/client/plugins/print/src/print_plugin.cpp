#include "print_plugin.hpp"

#include "build_settings.hpp"

#include <string_view>

namespace quenlix {

namespace {

constexpr const char* kOutsideWorkspace = "Print is available only in the Quenlix workspace.";

}  // namespace

bool is_workspace_origin(const shell::url::Url& url) {
  if (url.scheme() != "https") return false;
  if (!url.host() || url.host()->text != print_plugin_workspace_host()) return false;
  if (url.effective_port() != 443) return false;
  return url.username().empty() && url.password().empty();
}

shell::Result<shell::Json> print_current(const shell::WebviewWindow& window) {
  auto page = window.url();
  if (!page) return page.error();
  if (!is_workspace_origin(*page)) return shell::make_error(kOutsideWorkspace);
  // The reply says that the request was made, not that anything was printed.
  if (auto printed = window.print(); !printed) return printed.error();
  return shell::Json(nullptr);
}

bool dispatch_print_command(shell::Invoke&& call) {
  if (call.command != "print_current") return false;
  shell::Runtime& runtime = call.window.app_handle().runtime();
  // Nobody waits for the task: it answers the page itself when it ends.
  runtime.spawn([owned = std::move(call)]() mutable {
    auto result = print_current(owned.window);
    result ? owned.responder.resolve(*result) : owned.responder.reject(result.error().message);
  });
  return true;
}

shell::Plugin init_print_plugin() {
  shell::Plugin plugin;
  plugin.name = "quenlix-print";
  plugin.dispatch = dispatch_print_command;
  plugin.setup = [](const shell::AppHandle&) { return shell::Status(); };
  return plugin;
}

}  // namespace quenlix
