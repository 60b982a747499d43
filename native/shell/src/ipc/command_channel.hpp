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
  // `plugins` outlives the channel; `local_scheme` is the private scheme of the built-in files.
  CommandChannel(std::shared_ptr<const acl::Authority> authority, const std::vector<Plugin>& plugins,
                 CommandHandler command_handler, std::string local_scheme);

  // A call from the page that `window`'s web view committed last, as the engine reported it.
  void handle(const WebviewWindow& window, BridgeCall call) const;

  // Whether a page is on the shell's own origin for built-in files.
  bool is_local(const url::Url& page) const;

 private:
  std::shared_ptr<const acl::Authority> authority_;
  const std::vector<Plugin>& plugins_;
  CommandHandler command_handler_;
  std::string local_scheme_;
};

}  // namespace shell
