/*
 * Checks the program's permission tables against the stock catalogue. quenlix_manifests must add
 * exactly three manifests with fixed permission lists, and quenlix_grants must turn the configured
 * capability names into grants for two commands in window main. An Authority built from both must
 * then admit those two commands only from the expected callers. Each table is first compared field
 * by field, then the two are combined and resolved for local and remote callers. Expected name
 * lists are written in sorted order because keys returns a map's iteration order.
 */
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "quenlix_acl_tables.hpp"
#include "quenlix_commands.hpp"

namespace {

using shell::acl::Authority;
using shell::acl::Caller;
using shell::acl::Grant;
using shell::acl::Local;
using shell::acl::ManifestTable;
using shell::acl::Remote;

// The host comes from a build-time macro, so every expected pattern and URL below follows the host
// the build sets.
const std::string kWorkspaceHost = QUENLIX_WORKSPACE_HOST;

// The configuration's capability references, in its order.
const std::vector<std::string> kConfiguredCapabilities = {"launcher", "mobile-output", "desktop-lifecycle"};

namespace command = quenlix::command;

// The two commands that the shipped capabilities grant.
const std::string kOpenWorkspace(command::kOpenWorkspace);
const std::string kNativeLeaveComplete(command::kNativeLeaveComplete);

// Returns the keys in the map's iteration order, which the tests compare to sorted lists, so the
// tables are expected to iterate by key.
template <class Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> names;
  for (const auto& entry : map) names.push_back(entry.first);
  return names;
}

TEST(QuenlixManifests, AddThreeManifestsToTheStockCatalogue) {
  const ManifestTable table = quenlix_manifests();
  const ManifestTable stock = shell::acl::stock_manifests();
  ASSERT_EQ(table.size(), stock.size() + 3);
  // "__app-acl__" comes first because '_' (95) sorts before every lowercase letter (97 and up).
  EXPECT_EQ(table.begin()->first, "__app-acl__");
  // Every stock manifest must survive beside the three additions; with the size check, nothing is
  // replaced or dropped.
  for (const auto& name : keys(stock)) EXPECT_TRUE(table.contains(name)) << name;
  for (const char* name : {"__app-acl__", "quenlix-navigation", "quenlix-print"}) {
    ASSERT_TRUE(table.contains(name)) << name;
    EXPECT_FALSE(table.at(name).default_set) << name;
    EXPECT_TRUE(table.at(name).permission_sets.empty()) << name;
  }
  EXPECT_TRUE(table.at("quenlix-navigation").permissions.empty());
}

// One permission as the tests expect it: its identifier and its exact allowed and denied command
// lists.
struct ExpectedPermission {
  std::string identifier;
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

// Compares a manifest's permissions with expected in their given order.
void expect_permissions(const shell::acl::Manifest& manifest,
                        const std::vector<ExpectedPermission>& expected) {
  std::vector<std::string> identifiers;
  for (const auto& permission : expected) identifiers.push_back(permission.identifier);
  // ASSERT stops here on a mismatch, so the at() below never looks up an identifier the manifest
  // lacks.
  ASSERT_EQ(keys(manifest.permissions), identifiers);
  for (const auto& want : expected) {
    const auto& got = manifest.permissions.at(want.identifier);
    EXPECT_EQ(got.identifier, want.identifier);
    EXPECT_EQ(got.allowed_commands, want.allowed) << want.identifier;
    EXPECT_EQ(got.denied_commands, want.denied) << want.identifier;
    // Each expected permission must also carry no description, no scopes and no platform list.
    EXPECT_FALSE(got.description) << want.identifier;
    EXPECT_FALSE(got.allowed_scope) << want.identifier;
    EXPECT_FALSE(got.denied_scope) << want.identifier;
    EXPECT_FALSE(got.platforms) << want.identifier;
  }
}

// The named permissions, by the names a page invokes, and one allow and one deny permission for
// each command of the program.
TEST(QuenlixManifests, HoldTheProgramsPermissionsExactly) {
  const ManifestTable table = quenlix_manifests();
  std::vector<ExpectedPermission> program = {
      {"complete-native-leave", {"native_leave_complete"}, {}},
      {"open-browser-reference", {"open_external"}, {}},
      {"open-workspace", {"open_workspace"}, {}},
      {"save-authorized-copy", {"export_begin", "export_chunk", "export_cancel", "export_finish"}, {}},
  };
  // Each command in command::kAll gets a pair, hyphenated from its name; export_begin, for
  // example, gives allow-export-begin and deny-export-begin.
  for (std::string_view name : command::kAll) {
    std::string kebab(name);
    std::replace(kebab.begin(), kebab.end(), '_', '-');
    program.push_back({"allow-" + kebab, {std::string(name)}, {}});
    program.push_back({"deny-" + kebab, {}, {std::string(name)}});
  }
  // Sorted by identifier, because expect_permissions compares against the map's key order.
  std::sort(program.begin(), program.end(),
            [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
  expect_permissions(table.at("__app-acl__"), program);
  expect_permissions(table.at("quenlix-print"), {
                                                    {"allow-print-current", {"print_current"}, {}},
                                                    {"deny-print-current", {}, {"print_current"}},
                                                });
}

// Case-insensitive: the copy is lowercased byte by byte, so "Quenlix" and "QUENLIX" count too.
bool mentions_product(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("quenlix") != std::string::npos;
}

// No stock manifest name, permission identifier or command may mention the product.
TEST(QuenlixManifests, StockCatalogueKnowsNothingOfTheProgram) {
  for (const auto& [name, manifest] : shell::acl::stock_manifests()) {
    EXPECT_FALSE(mentions_product(name)) << name;
    for (const auto& [identifier, permission] : manifest.permissions) {
      EXPECT_FALSE(mentions_product(identifier)) << name << ":" << identifier;
      std::vector<std::string> commands = permission.allowed_commands;
      commands.insert(commands.end(), permission.denied_commands.begin(), permission.denied_commands.end());
      for (const auto& stock : commands) {
        EXPECT_FALSE(mentions_product(stock)) << name << ":" << identifier;
        // A count of zero means no stock permission names any of the program's own commands.
        EXPECT_EQ(std::count(command::kAll.begin(), command::kAll.end(), stock), 0)
            << name << ":" << identifier << " names " << stock;
      }
    }
  }
}

// Window patterns as their texts, so they can be compared as plain strings.
std::vector<std::string> pattern_texts(const std::vector<shell::acl::Glob>& patterns) {
  std::vector<std::string> texts;
  for (const auto& pattern : patterns) texts.push_back(pattern.text());
  return texts;
}

TEST(QuenlixGrants, GrantExactlyTwoCommandsInWindowMain) {
  const shell::acl::GrantTable table = quenlix_grants(kConfiguredCapabilities);
  // Exactly two commands are allowed, listed in key order; native_leave_complete sorts before
  // open_workspace.
  ASSERT_EQ(keys(table.allowed_commands), (std::vector<std::string>{kNativeLeaveComplete, kOpenWorkspace}));

  const auto& leave = table.allowed_commands.at(kNativeLeaveComplete);
  ASSERT_EQ(leave.size(), 1u);
  // The leave command is granted to a remote origin, a URL pattern, and not to local pages.
  const auto* workspace = std::get_if<Remote>(&leave[0].origin);
  ASSERT_NE(workspace, nullptr);
  // Empty credentials in the pattern: a page whose URL carries a user name or password is no
  // workspace page.
  EXPECT_EQ(workspace->pattern.text(), "https://:@" + kWorkspaceHost + "/*");
  EXPECT_EQ(workspace->pattern.protocol(), "https");
  EXPECT_EQ(workspace->pattern.hostname(), kWorkspaceHost);
  // An empty port admits the default port only: below, ":443" is admitted and ":8443" refused.
  EXPECT_EQ(workspace->pattern.port(), "");
  EXPECT_EQ(workspace->pattern.pathname(), "/*");
  // Wildcard search and hash, so any query or fragment on a workspace path still matches.
  EXPECT_EQ(workspace->pattern.search(), "*");
  EXPECT_EQ(workspace->pattern.hash(), "*");

  const auto& open = table.allowed_commands.at(kOpenWorkspace);
  ASSERT_EQ(open.size(), 1u);
  // open_workspace goes to local callers only, those with no remote URL, as launcher() builds
  // them.
  EXPECT_TRUE(std::holds_alternative<Local>(open[0].origin));

  // Both grants are limited to window main, with no webview restriction and no scope key.
  for (const Grant* grant : {&leave[0], &open[0]}) {
    EXPECT_EQ(pattern_texts(grant->windows), std::vector<std::string>{"main"});
    EXPECT_TRUE(grant->webviews.empty());
    EXPECT_FALSE(grant->scope_key);
  }
  EXPECT_TRUE(table.denied_commands.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_TRUE(table.has_app_manifest);
}

TEST(QuenlixGrants, HoldOnlyTheCapabilitiesTheConfigurationNames) {
  struct Case {
    std::vector<std::string> capabilities;
    std::vector<std::string> commands;
  };
  // Each capability alone yields only its own commands, mobile-output grants none, and an empty
  // list grants nothing.
  const Case cases[] = {
      {{}, {}},
      {{"launcher"}, {kOpenWorkspace}},
      {{"desktop-lifecycle"}, {kNativeLeaveComplete}},
      {{"mobile-output"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys(quenlix_grants(c.capabilities).allowed_commands), c.commands)
        << testing::PrintToString(c.capabilities);
  }
  // An unknown capability name throws even beside a valid one, so it is never silently skipped.
  EXPECT_THROW(quenlix_grants({"launcher", "no-such-capability"}), std::invalid_argument);
}

// A local caller: window and webview labels both set to the given name, and no URL.
Caller launcher(const char* window) { return Caller{window, window, std::nullopt}; }

// A remote caller; value() assumes every URL the tests write parses.
Caller page(const std::string& url, const char* window) {
  return Caller{window, window, shell::url::Url::parse(url).value()};
}

TEST(QuenlixGrants, AdmitOnlyTheLauncherAndWorkspaceCommandsOfWindowMain) {
  // Built as the program builds it: the real manifests and the grants for the configured
  // capabilities.
  const Authority authority(quenlix_manifests(), quenlix_grants(kConfiguredCapabilities));
  const std::string workspace = "https://" + kWorkspaceHost;
  struct Case {
    std::string command;
    Caller caller;
    bool admitted;
  };
  // open_workspace is admitted only from a local caller in main. native_leave_complete is admitted
  // only from an https page on the workspace host's default port in main, whatever its path, query
  // or fragment. An http scheme, another port, another host carrying the workspace URL in its
  // query, a local caller and window popup are all refused.
  std::vector<Case> cases = {
      {kOpenWorkspace, launcher("main"), true},
      {kOpenWorkspace, page(workspace + "/app", "main"), false},
      {kOpenWorkspace, launcher("settings"), false},
      {kNativeLeaveComplete, page(workspace + "/app", "main"), true},
      {kNativeLeaveComplete, page(workspace + "/files/a?b=c#d", "main"), true},
      {kNativeLeaveComplete, page(workspace + ":443/", "main"), true},
      {kNativeLeaveComplete, launcher("main"), false},
      {kNativeLeaveComplete, page("http://" + kWorkspaceHost + "/app", "main"), false},
      {kNativeLeaveComplete, page(workspace + ":8443/app", "main"), false},
      {kNativeLeaveComplete, page("https://other.test/?u=" + workspace + "/app", "main"), false},
      {kNativeLeaveComplete, page(workspace + "/app", "popup"), false},
  };
  // Commands no grant covers: plugin commands, the program's own print plugin among them, and
  // every other program command. Each is refused from both windows, for local and workspace
  // callers alike.
  std::vector<std::string> refused_everywhere = {"plugin:quenlix-print|print_current",
                                                 "plugin:dialog|message", "plugin:fs|read_text_file",
                                                 "plugin:opener|open_url", "plugin:window-state|filename"};
  for (std::string_view name : command::kAll) {
    if (name != kOpenWorkspace && name != kNativeLeaveComplete) refused_everywhere.emplace_back(name);
  }
  for (const auto& command : refused_everywhere) {
    for (const char* window : {"main", "popup"}) {
      cases.push_back({command, launcher(window), false});
      cases.push_back({command, page(workspace + "/app", window), false});
    }
  }
  for (const auto& c : cases) {
    auto decision = authority.resolve(c.command, c.caller);
    std::string where = c.caller.is_local() ? "local page" : c.caller.remote_url->href();
    EXPECT_EQ(decision.ok(), c.admitted) << c.command << " from " << where << " in " << c.caller.window_label;
    // A refusal's message must name the command it refused.
    if (!decision) {
      EXPECT_NE(decision.error().message.find(c.command), std::string::npos) << decision.error().message;
    }
  }
}

}  // namespace
