#pragma once
// Start-up clean-up of part files that an earlier run left behind.

#include <chrono>
#include <filesystem>
#include <functional>

#include "shell/app.hpp"

namespace quenlix {

// Deletes the part files in the application's exports folder that are more than a day old.
// Reports nothing; creates nothing.
void remove_stale_exports(const shell::AppHandle& app);

// The same for one folder, reading `now` once for each candidate.
void remove_stale_parts(const std::filesystem::path& folder,
                        const std::function<std::chrono::system_clock::time_point()>& now);

// One or more ASCII digits followed by ".part", exactly.
bool is_part_file_name(std::string_view name);

}  // namespace quenlix
