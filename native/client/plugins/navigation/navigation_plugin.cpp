/*
 * Sets only the plugin's name and leaves every other field at its default.
 */
#include "navigation_plugin.hpp"

namespace quenlix {

shell::Plugin init_navigation_plugin() {
  shell::Plugin plugin;
  plugin.name = "quenlix-navigation";
  return plugin;
}

}  // namespace quenlix
