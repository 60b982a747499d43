// The command channel: every call from a page bridge passes here before any command runs.

#include "../app/app_core.hpp"
#include "../app/window_record.hpp"
#include "shell/acl.hpp"
#include "shell/assets.hpp"

namespace shell {

namespace {

std::string refusal(const std::string& command) { return "command " + command + " is not allowed for this page"; }

struct PluginCommand {
  std::string plugin;
  std::string command;
};

// "plugin:<name>|<command>"
std::optional<PluginCommand> plugin_command(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  auto bar = name.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return PluginCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

}  // namespace

void AppCore::handle_bridge_call(const std::shared_ptr<WindowRecord>& record, BridgeCall call) {
  Responder responder(std::move(call.reply), call.command);

  // The caller is the page the web view committed last, as the engine reported it; nothing
  // the page's script says about itself is believed.
  auto page = url::Url::parse(record->committed_url());
  if (!page) return responder.reject(refusal(call.command));
  // A frame must not borrow the grants of the page that embeds it.
  if (call.frame_origin && (page->origin().is_opaque() || *call.frame_origin != page->origin().serialize())) {
    return responder.reject(refusal(call.command));
  }

  acl::Caller caller{record->label(), record->label(), std::nullopt};
  if (!is_local(*page)) caller.remote_url = *page;
  if (auto admitted = context.authority->resolve(call.command, caller); !admitted) {
    return responder.reject(admitted.error().message);
  }

  auto unknown = "unknown command " + call.command;
  if (auto target = plugin_command(call.command)) {
    for (auto& plugin : plugins) {
      if (plugin.name != target->plugin || !plugin.dispatch) continue;
      Invoke invoke{target->command, WebviewWindow(shared_from_this(), record), std::move(call.payload),
                    std::move(responder)};
      // A handler that declines leaves the call with us, unanswered.
      if (!plugin.dispatch(std::move(invoke))) invoke.responder.reject(unknown);
      return;
    }
    return responder.reject(unknown);
  }
  if (!command_handler) return responder.reject(unknown);
  Invoke invoke{call.command, WebviewWindow(shared_from_this(), record), std::move(call.payload),
                std::move(responder)};
  if (!command_handler(std::move(invoke))) invoke.responder.reject(unknown);
}

FileResponse AppCore::serve_file(std::string_view path) const {
  const auto& security = context.config.security;
  auto policy = security.content_security_policy;
  auto served = serve_asset(*context.assets, path, security.shell_may_change_policy ? policy : std::string());
  FileResponse response{served.status, std::move(served.content_type),
                        Bytes(served.body.begin(), served.body.end()), std::move(served.content_security_policy)};
  // Without the right to change it the policy still goes with every page, unchanged.
  if (!security.shell_may_change_policy && response.status == 200 && !policy.empty() &&
      response.content_type.starts_with("text/html")) {
    response.content_security_policy = policy;
  }
  return response;
}

}  // namespace shell
