#pragma once
// The command channel: every call from a page bridge passes here before any command runs. It
// identifies the caller, checks the caller's grants and routes the call to the plugin that it
// names or to the program's command handler, so that the call is answered exactly once.

#include <memory>
#include <string>
#include <vector>

#include "shell/acl.hpp"
#include "shell/app.hpp"

namespace shell {

class CommandChannel {
 public:
  // `plugins` outlives the channel.
  CommandChannel(std::shared_ptr<const acl::Authority> authority, const std::vector<Plugin>& plugins,
                 CommandHandler command_handler);

  // A call from the page that `window`'s web view committed last, as the engine reported it.
  void handle(const WebviewWindow& window, BridgeCall call) const;

 private:
  std::shared_ptr<const acl::Authority> authority_;
  const std::vector<Plugin>& plugins_;
  CommandHandler command_handler_;
};

}  // namespace shell
