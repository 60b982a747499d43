#include <algorithm>

#include "shell/acl.hpp"
#include "shell/facilities.hpp"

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
Manifest manifest_of(const std::vector<facilities::FacilityCommand>& commands) {
  Manifest manifest;
  PermissionSet defaults{"default", "", {}};
  for (const auto& command : commands) {
    std::string name(command.name);
    add_permission(manifest, "allow-" + kebab(name), {name}, {});
    add_permission(manifest, "deny-" + kebab(name), {}, {name});
    if (command.harmless) defaults.members.push_back("allow-" + kebab(name));
  }
  manifest.default_set = std::move(defaults);
  return manifest;
}

}  // namespace

// The facilities' catalogue lives with the facilities, from whose descriptions it is made.
ManifestTable stock_manifests() {
  ManifestTable table;
  table.emplace("core", manifest_of({}));
  for (const auto& facility : facilities::stock_facilities()) {
    table.emplace(std::string(facility.name), manifest_of(facility.commands));
  }
  return table;
}

}  // namespace shell::acl
