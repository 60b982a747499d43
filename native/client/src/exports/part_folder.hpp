#pragma once
// Where staged transfers live: "<id>.part" in the folder exports of the application's cache
// directory.

#include <filesystem>

#include "shell/app.hpp"

namespace quenlix {

inline constexpr const char* kPartExtension = ".part";

shell::Result<std::filesystem::path> part_folder(const shell::AppHandle& app);

}  // namespace quenlix
