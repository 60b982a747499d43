#pragma once
// The shell's own facilities, each a plugin the application may register: the link opener,
// the file system, dialogs and the window-state store; and the application's folders.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace shell::facilities {

struct FacilityCommand {
  std::string_view name;
  // In the facility's default permission set: harmless to any page that holds it.
  bool harmless = false;
  // Answers the call, exactly once.
  std::function<void(Invoke&)> run;
};

// One of the shell's facilities, described once. Its plugin, its manifest in the stock
// catalogue and its page functions are all made from this.
struct Facility {
  // The plugin's name, the manifest's name and the commands' prefix "plugin:<name>|".
  std::string_view name;
  std::vector<FacilityCommand> commands;
  // The page functions go under window.__SHELL__.<page_member>: `page_functions` is the
  // object's body, calling `invoke(command, args)`.
  std::string_view page_member;
  std::string_view page_functions;
  // A page script of the plugin's own, with `shell` and `invoke` in scope as above.
  std::optional<std::string_view> page_script;
};

// The facilities, by name: dialog, file system, link opener, window state.
std::vector<Facility> stock_facilities();

// A plugin answering the facility's commands and putting in its own page script.
Plugin plugin_of(Facility facility);

Facility opener_facility();
Facility file_system_facility();
Facility dialog_facility();
Facility window_state_facility(std::string file_name = ".window-state.json");

Plugin opener();
Plugin file_system();
Plugin dialog();
// Keeps every window's size, position and states in `file_name` in the application's config
// folder, and puts them back when the window is made again.
Plugin window_state(std::string file_name = ".window-state.json");

// The facilities' page functions, for every page after the bridge, in stock_facilities order.
std::vector<std::string> page_apis();

// The user's cache and config folders (XDG) joined with the application identifier.
Result<std::filesystem::path> app_cache_dir(const std::string& identifier);
Result<std::filesystem::path> app_config_dir(const std::string& identifier);

}  // namespace shell::facilities
