#pragma once
// The command channel's test application: one window "main", grants for local pages.

#include <gtest/gtest.h>

#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/headless_app.hpp"

namespace shell::testing_support {

// Grants `commands` to local pages in window "main".
inline acl::GrantTable local_grants(const std::vector<std::string>& commands) {
  acl::GrantTable table;
  table.has_app_manifest = true;
  for (const auto& command : commands) {
    table.allowed_commands[command].push_back(
        acl::Grant{acl::Local{}, {*acl::Glob::parse("main")}, {}, std::nullopt});
  }
  return table;
}

// An application with one window "main" whose grants, command handler and plugins a test chooses.
class ChannelApp : public headless::HeadlessApp {
 public:
  ChannelApp(acl::GrantTable grants, CommandHandler handler, std::vector<Plugin> plugins = {})
      : HeadlessApp(builder(std::move(handler), std::move(plugins)), context(std::move(grants))) {}

 private:
  static Context context(acl::GrantTable grants) {
    Context context;
    context.config.identity.identifier = "test.app";
    context.assets = std::make_shared<const AssetTable>();
    context.authority = std::make_shared<const acl::Authority>(acl::ManifestTable{}, std::move(grants));
    return context;
  }
  static Builder builder(CommandHandler handler, std::vector<Plugin> plugins) {
    Builder builder;
    for (auto& plugin : plugins) builder.plugin(std::move(plugin));
    builder.invoke_handler(std::move(handler)).setup([](App& app) {
      WindowEntry main;
      main.label = "main";
      auto window = WindowBuilder(app.handle(), main).build();
      return window ? Status() : Status(window.error());
    });
    return builder;
  }
};

}  // namespace shell::testing_support
