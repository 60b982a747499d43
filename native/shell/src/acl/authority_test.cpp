#include <gtest/gtest.h>

#include "shell/acl.hpp"

namespace shell::acl {
namespace {

std::vector<Glob> globs(std::initializer_list<const char*> patterns) {
  std::vector<Glob> parsed;
  for (const char* pattern : patterns) parsed.push_back(Glob::parse(pattern).value());
  return parsed;
}

Remote remote(const char* pattern) { return Remote{UrlPattern::parse(pattern).value()}; }

Grant grant(OriginCondition origin, std::initializer_list<const char*> windows,
            std::initializer_list<const char*> webviews = {}) {
  return Grant{std::move(origin), globs(windows), globs(webviews), std::nullopt};
}

Caller local_page(const char* window, const char* webview = "main") {
  return Caller{window, webview, std::nullopt};
}

Caller remote_page(const char* url, const char* window, const char* webview = "main") {
  return Caller{window, webview, url::Url::parse(url).value()};
}

constexpr const char* kWorkspace = "https://workspace.example/*";

GrantTable sample_table() {
  GrantTable table;
  table.allowed_commands["open_workspace"] = {grant(Local{}, {"main"})};
  table.allowed_commands["native_leave_complete"] = {grant(remote(kWorkspace), {"main"})};
  table.allowed_commands["export_begin"] = {grant(remote(kWorkspace), {"main"})};
  table.denied_commands["export_begin"] = {
      grant(remote("https://workspace.example/admin/*"), {"main"}),
      grant(remote(kWorkspace), {"popup"}),
  };
  table.allowed_commands["open_external"] = {grant(Local{}, {"main"}), grant(Local{}, {"*"})};
  table.allowed_commands["plugin:dialog|message"] = {grant(Local{}, {"*"}), grant(remote(kWorkspace), {"*"})};
  table.denied_commands["plugin:dialog|message"] = {grant(Local{}, {"settings"})};
  table.allowed_commands["plugin:fs|exists"] = {grant(remote(kWorkspace), {}, {"reader-*"})};
  table.has_app_manifest = true;
  return table;
}

struct DecisionCase {
  const char* what;
  const char* command;
  Caller caller;
  bool admitted;
  const char* refusal;  // the refusal's wording, when refused
};

TEST(Authority, DecidesByDenyThenOriginThenLabels) {
  const Authority authority({}, sample_table());
  const DecisionCase cases[] = {
      {"local grant, local page", "open_workspace", local_page("main"), true, nullptr},
      {"local grant, remote page", "open_workspace", remote_page("https://workspace.example/app", "main"),
       false, "is not allowed to this page"},
      {"local grant, other window", "open_workspace", local_page("other"), false,
       "is not allowed to this page"},
      {"remote grant, any path, query and fragment", "native_leave_complete",
       remote_page("https://workspace.example/a/b?c=d#e", "main"), true, nullptr},
      {"remote grant, local page", "native_leave_complete", local_page("main"), false,
       "is not allowed to this page"},
      {"remote grant, http page", "native_leave_complete",
       remote_page("http://workspace.example/app", "main"), false, "is not allowed to this page"},
      {"remote grant, other host", "native_leave_complete", remote_page("https://evil.test/app", "main"),
       false, "is not allowed to this page"},
      {"no entry: default deny, local page", "export_cancel", local_page("main"), false, "is not allowed"},
      {"no entry: default deny, plugin", "plugin:printing|print_current",
       remote_page("https://workspace.example/app", "main"), false, "is not allowed"},
      {"deny entry whose origin matches", "export_begin",
       remote_page("https://workspace.example/admin/users", "main"), false, "is denied to this page"},
      {"deny entries whose origin or window differ", "export_begin",
       remote_page("https://workspace.example/files", "main"), true, nullptr},
      {"deny entry with a matching window", "plugin:dialog|message", local_page("settings"), false,
       "is denied to this page"},
      {"deny entry for local pages, remote page", "plugin:dialog|message",
       remote_page("https://workspace.example/app", "settings"), true, nullptr},
      {"deny entry for another window", "plugin:dialog|message", local_page("main"), true, nullptr},
      {"two matching grants", "open_external", local_page("main"), true, nullptr},
      {"one of two grants matches", "open_external", local_page("other"), true, nullptr},
      {"web-view pattern", "plugin:fs|exists", remote_page("https://workspace.example/", "main", "reader-2"),
       true, nullptr},
      {"web-view pattern, other web view", "plugin:fs|exists",
       remote_page("https://workspace.example/", "main"), false, "is not allowed to this page"},
  };
  for (const auto& c : cases) {
    auto decision = authority.resolve(c.command, c.caller);
    if (c.admitted) {
      EXPECT_TRUE(decision) << c.what << ": " << decision.error().message;
    } else {
      ASSERT_FALSE(decision) << c.what;
      EXPECT_EQ(decision.error().message, std::string("Command ") + c.command + " " + c.refusal + ".")
          << c.what;
    }
  }
}

TEST(Authority, WithoutAnAppManifestLocalPagesCallProgramCommandsUnchecked) {
  GrantTable table = sample_table();
  table.has_app_manifest = false;
  table.denied_commands["export_cancel"] = {grant(Local{}, {"*"})};
  const Authority authority({}, std::move(table));

  EXPECT_TRUE(authority.resolve("export_cancel", local_page("other")));
  EXPECT_FALSE(authority.resolve("export_cancel", remote_page("https://workspace.example/", "main")));
  EXPECT_FALSE(authority.resolve("plugin:fs|exists", local_page("main")));
}

TEST(Authority, AnEmptyTableRefusesEveryCommand) {
  GrantTable nothing;
  nothing.has_app_manifest = true;
  const Authority authority({}, std::move(nothing));
  for (const char* command : {"open_workspace", "plugin:dialog|message", ""}) {
    EXPECT_FALSE(authority.resolve(command, local_page("main"))) << command;
    EXPECT_FALSE(authority.resolve(command, remote_page("https://workspace.example/", "main"))) << command;
  }
}

}  // namespace
}  // namespace shell::acl
