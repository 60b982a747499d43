#include <algorithm>
#include <initializer_list>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

std::string kebab(std::string_view command) {
  std::string name(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

void add_permission(Manifest& manifest, std::string identifier, std::vector<std::string> allowed,
                    std::vector<std::string> denied) {
  Permission permission;
  permission.identifier = identifier;
  permission.allowed_commands = std::move(allowed);
  permission.denied_commands = std::move(denied);
  manifest.permissions.emplace(std::move(identifier), std::move(permission));
}

// An allow-/deny- pair for each command; the default set allows the harmless ones.
Manifest facility(std::initializer_list<std::string_view> commands,
                  std::initializer_list<std::string_view> harmless) {
  Manifest manifest;
  for (std::string_view command : commands) {
    add_permission(manifest, "allow-" + kebab(command), {std::string(command)}, {});
    add_permission(manifest, "deny-" + kebab(command), {}, {std::string(command)});
  }
  PermissionSet defaults{"default", "", {}};
  for (std::string_view command : harmless) defaults.members.push_back("allow-" + kebab(command));
  manifest.default_set = std::move(defaults);
  return manifest;
}

}  // namespace

ManifestTable stock_manifests() {
  ManifestTable table;
  table.emplace("core", facility({}, {}));
  // Both dialogs show the user what happens and let the user decide.
  table.emplace("dialog", facility({"message", "save"}, {"message", "save"}));
  // Without scopes every file-system command reaches any path, so none is harmless.
  table.emplace("fs", facility({"read_text_file", "write_text_file", "exists"}, {}));
  // Any URL would reach the system's handlers.
  table.emplace("opener", facility({"open_url"}, {}));
  table.emplace("window-state", facility({"save_window_state", "restore_state", "filename"},
                                         {"save_window_state", "restore_state", "filename"}));
  return table;
}

}  // namespace shell::acl
