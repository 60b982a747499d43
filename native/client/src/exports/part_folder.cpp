/*
 * Derives the exports folder under the application's cache directory, passing on the cache
 * lookup's error.
 */
#include "exports/part_folder.hpp"

#include "shell/facilities.hpp"

namespace quenlix {

shell::Result<std::filesystem::path> part_folder(const shell::AppHandle& app) {
  auto cache = shell::facilities::app_cache_dir(app.context().config.identity.identifier);
  if (!cache) return cache.error();
  return *cache / "exports";
}

}  // namespace quenlix
