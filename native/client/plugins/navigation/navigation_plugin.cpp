#include "navigation_plugin.hpp"

namespace quenlix {

shell::Plugin init_navigation_plugin() {
  shell::Plugin plugin;
  plugin.name = "quenlix-navigation";
  plugin.setup = [](const shell::AppHandle&) { return shell::Status(); };
  return plugin;
}

}  // namespace quenlix
