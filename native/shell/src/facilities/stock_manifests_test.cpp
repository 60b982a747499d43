/*
 * Checks the stock manifest table. It must hold exactly the core manifest, with no permissions,
 * plus one manifest for each facility. Each manifest must pair every command's allow and deny
 * permissions and default only to allow permissions it defines itself.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

// The catalogue is data: check that it is consistent with itself, facility by facility.
TEST(StockManifests, PairEveryCommandAndDefaultOnlyToAllowPermissions) {
  const ManifestTable table = stock_manifests();
  std::vector<std::string> names;
  for (const auto& [name, manifest] : table) names.push_back(name);
  // Iteration is expected to yield the names in exactly this order.
  EXPECT_EQ(names, (std::vector<std::string>{"core", "dialog", "fs", "opener", "window-state"}));
  EXPECT_TRUE(table.at("core").permissions.empty());

  for (const auto& [name, manifest] : table) {
    ASSERT_TRUE(manifest.default_set) << name;
    EXPECT_TRUE(manifest.permission_sets.empty()) << name;
    for (const auto& [identifier, permission] : manifest.permissions) {
      EXPECT_EQ(identifier, permission.identifier);
      bool allows = identifier.starts_with("allow-");
      const auto& commands = allows ? permission.allowed_commands : permission.denied_commands;
      const auto& others = allows ? permission.denied_commands : permission.allowed_commands;
      // Each permission names exactly one command, in the list its prefix selects.
      ASSERT_EQ(commands.size(), 1u) << name << ":" << identifier;
      EXPECT_TRUE(others.empty()) << name << ":" << identifier;
      std::string command = commands.front();
      // Rebuilds the identifier the way the manifest does: read_text_file becomes
      // allow-read-text-file, with deny-read-text-file as its twin.
      std::replace(command.begin(), command.end(), '_', '-');
      EXPECT_EQ(identifier, (allows ? "allow-" : "deny-") + command);
      std::string twin = (allows ? "deny-" : "allow-") + command;
      EXPECT_TRUE(manifest.permissions.contains(twin)) << name << ":" << twin;
    }
    for (const std::string& member : manifest.default_set->members) {
      EXPECT_TRUE(member.starts_with("allow-")) << name << ":" << member;
      EXPECT_TRUE(manifest.permissions.contains(member)) << name << ":" << member;
    }
  }
}

}  // namespace
}  // namespace shell::acl
