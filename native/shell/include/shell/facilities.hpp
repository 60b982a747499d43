#pragma once
// The shell's own facilities, each a plugin the application may register: the link opener,
// the file system, dialogs and the window-state store; and the application's folders.

#include <filesystem>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace shell::facilities {

Plugin opener();
Plugin file_system();
Plugin dialog();
// Keeps every window's size, position and states in `file_name` in the application's config
// folder, and puts them back when the window is made again.
Plugin window_state(std::string file_name = ".window-state.json");

// The facilities' page functions, for every page after the bridge: dialog, file system,
// link opener, window state.
std::vector<std::string> page_apis();

// The user's cache and config folders (XDG) joined with the application identifier.
Result<std::filesystem::path> app_cache_dir(const std::string& identifier);
Result<std::filesystem::path> app_config_dir(const std::string& identifier);

}  // namespace shell::facilities
