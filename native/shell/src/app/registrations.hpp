#pragma once
// What the builder collects before the application exists. Internal to the shell.

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "shell/app.hpp"

namespace shell {

struct Registrations {
  std::vector<Plugin> plugins;
  std::map<std::type_index, std::shared_ptr<void>> states;
  CommandHandler command_handler;
  std::vector<WindowEventHandler> window_handlers;
  std::vector<MenuEventHandler> menu_handlers;
  SetupHook setup_hook;
};

}  // namespace shell
