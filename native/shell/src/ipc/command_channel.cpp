#include "command_channel.hpp"

#include <utility>

#include "shell/local_origin.hpp"

namespace shell {

namespace {

struct PluginCommand {
  std::string plugin;
  std::string command;
};

// "plugin:<name>|<command>"
std::optional<PluginCommand> plugin_command(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  auto bar = name.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return PluginCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

}  // namespace

CommandChannel::CommandChannel(std::shared_ptr<const acl::Authority> authority,
                               const std::vector<Plugin>& plugins, CommandHandler command_handler)
    : authority_(std::move(authority)), plugins_(plugins), command_handler_(std::move(command_handler)) {}

void CommandChannel::handle(const WebviewWindow& window, BridgeCall call) const {
  Responder responder(std::move(call.reply), call.command);

  // The caller is the top frame's current page, as the engine reported it; nothing
  // the page's script says about itself is believed.
  auto page = window.url();
  bool borrowed = page && call.frame_origin &&
                  (page->origin().is_opaque() || *call.frame_origin != page->origin().serialize());
  // A frame must not borrow the grants of the page that embeds it.
  if (!page || borrowed) return responder.reject(acl::refusal(call.command, acl::kNotAllowedToPage).message);

  acl::Caller caller{window.label(), window.label(), std::nullopt};
  if (!is_local_origin(*page)) caller.remote_url = *page;
  if (auto admitted = authority_->resolve(call.command, caller); !admitted) {
    return responder.reject(admitted.error().message);
  }

  auto unknown = "unknown command " + call.command;
  if (auto target = plugin_command(call.command)) {
    for (const auto& plugin : plugins_) {
      if (plugin.name != target->plugin || !plugin.dispatch) continue;
      Invoke invoke{target->command, window, std::move(call.payload), std::move(responder)};
      // A handler that declines leaves the call with us, unanswered.
      if (!plugin.dispatch(std::move(invoke))) invoke.responder.reject(unknown);
      return;
    }
    return responder.reject(unknown);
  }
  if (!command_handler_) return responder.reject(unknown);
  Invoke invoke{call.command, window, std::move(call.payload), std::move(responder)};
  if (!command_handler_(std::move(invoke))) invoke.responder.reject(unknown);
}

}  // namespace shell
