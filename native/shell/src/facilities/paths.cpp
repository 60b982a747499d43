/*
 * Finds the per-application cache and config folders from the XDG base directory variables. For
 * example, with XDG_CONFIG_HOME unset and HOME set to /home/u, app_config_dir("app") gives
 * /home/u/.config/app.
 */
#include <cstdlib>

#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// The XDG base directory: the variable when it names an absolute path, else the fallback
// under the home folder.
Result<std::filesystem::path> base_dir(const char* variable, const char* fallback_in_home) {
  // A relative value is ignored rather than treated as an error, and the fallback is used instead.
  if (const char* value = std::getenv(variable); value && std::filesystem::path(value).is_absolute()) {
    return std::filesystem::path(value);
  }
  const char* home = std::getenv("HOME");
  // This is the only failure: HOME is also unset or relative.
  if (!home || !std::filesystem::path(home).is_absolute()) {
    return make_error(std::string("neither ") + variable + " nor HOME names a folder");
  }
  return std::filesystem::path(home) / fallback_in_home;
}

Result<std::filesystem::path> app_dir(const char* variable, const char* fallback,
                                      const std::string& identifier) {
  auto base = base_dir(variable, fallback);
  // The error passes through unchanged.
  if (!base) return base.error();
  return *base / identifier;
}

}  // namespace

Result<std::filesystem::path> app_cache_dir(const std::string& identifier) {
  return app_dir("XDG_CACHE_HOME", ".cache", identifier);
}

Result<std::filesystem::path> app_config_dir(const std::string& identifier) {
  return app_dir("XDG_CONFIG_HOME", ".config", identifier);
}

}  // namespace shell::facilities
