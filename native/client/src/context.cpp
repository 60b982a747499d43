/*
 * Assembles the shell context the program starts from: configuration, default icon, package info
 * and a permission authority. The authority is built from the manifests and the grants for the
 * configured capabilities. The context also takes the built-in file table and the facility page
 * scripts. builtin_files wraps a static table in a shared pointer that owns nothing, so it can be
 * stored like an owned table.
 */
#include "context.hpp"

#include <stdexcept>

#include "config.hpp"
#include "quenlix_acl_tables.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/acl.hpp"
#include "shell/facilities.hpp"
#include "window_icon.hpp"

namespace quenlix {

namespace {

std::optional<shell::Icon> default_window_icon() {
  auto images = window_icon_images();
  // No built-in images means no default icon, not an icon with no images.
  if (images.empty()) return std::nullopt;
  return shell::Icon{std::move(images)};
}

shell::PackageInfo package_info() {
  auto version = shell::SemVer::parse("0.1.0");
  // A parse failure throws, and build_context lets the exception pass to its caller.
  if (!version) throw std::runtime_error(version.error().message);
  return {kProductName, *version, kProductName, "Quenlix native clients", "quenlix-native"};
}

}  // namespace

std::shared_ptr<const shell::AssetTable> builtin_files() {
  // A static table: the pointer owns nothing.
  return std::shared_ptr<const shell::AssetTable>(&launcher_files(), [](const shell::AssetTable*) {});
}

shell::Context build_context(std::shared_ptr<const shell::AssetTable> files) {
  shell::Context context;
  context.config = app_config();
  context.default_icon = default_window_icon();
  context.package = package_info();
  auto manifests = quenlix_manifests();
  // The grants depend on the capabilities just read from the config, so context.config must be set
  // first.
  auto grants = quenlix_grants(context.config.security.capabilities);
  context.authority = std::make_shared<const shell::acl::Authority>(std::move(manifests), std::move(grants));
  context.assets = std::move(files);
  context.page_scripts = shell::facilities::page_apis();
  return context;
}

}  // namespace quenlix
