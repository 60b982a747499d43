#pragma once
// The window-state file: one entry per window label. Reading never fails: a missing, empty,
// corrupt or absurd file or entry just means "nothing saved".

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend.hpp"

namespace shell::facilities {

using SavedStates = std::map<std::string, WindowState>;

SavedStates read_window_states(const std::filesystem::path& file);
// The same for the file's text, and the text that write_window_states writes.
SavedStates parse_window_states(std::string_view text);
std::string window_states_text(const SavedStates& states);
// Writes the whole file through a temporary file and a rename, so a crash leaves either the
// old file or the new one.
Status write_window_states(const std::filesystem::path& file, const SavedStates& states);

// The saved state as it may be applied now: the position only where the system lets the
// program place windows and the window's title strip lies on a current monitor.
WindowState restorable_state(const WindowState& saved, const std::vector<Rect>& monitors,
                             bool system_places_windows);

}  // namespace shell::facilities
