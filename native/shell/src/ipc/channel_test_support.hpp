#pragma once
// An application on the headless backend with one window "main" whose page, grants and
// command handler a test chooses.

#include <gtest/gtest.h>

#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/headless_backend.hpp"

namespace shell::testing_support {

// Grants `commands` to local pages in window "main".
inline acl::GrantTable local_grants(const std::vector<std::string>& commands) {
  acl::GrantTable table;
  table.has_app_manifest = true;
  for (const auto& command : commands) {
    table.allowed_commands[command].push_back(acl::Grant{acl::Local{}, {*acl::Glob::parse("main")}, {}, std::nullopt});
  }
  return table;
}

class ChannelApp {
 public:
  ChannelApp(acl::GrantTable grants, CommandHandler handler, std::vector<Plugin> plugins = {}) {
    Context context;
    context.config.identity.identifier = "test.app";
    context.assets = std::make_shared<const AssetTable>();
    context.authority = std::make_shared<const acl::Authority>(acl::ManifestTable{}, std::move(grants));
    Builder builder;
    for (auto& plugin : plugins) builder.plugin(std::move(plugin));
    builder.invoke_handler(std::move(handler)).setup([](App& app) {
      WindowEntry main;
      main.label = "main";
      auto window = WindowBuilder(app.handle(), main).build();
      return window ? Status() : Status(window.error());
    });
    auto owned = std::make_unique<headless::HeadlessBackend>();
    backend_ = owned.get();
    auto built = builder.build(std::move(context), std::move(owned));
    EXPECT_TRUE(built.ok());
    app_.emplace(std::move(built.value()));
  }

  // Runs the loop with `scenario` inside it.
  void run(std::function<void(headless::HeadlessBackend&)> scenario) {
    backend_->scenario = std::move(scenario);
    app_->run_until_exit({});
  }

  AppHandle handle() const { return app_->handle(); }

 private:
  headless::HeadlessBackend* backend_ = nullptr;
  std::optional<App> app_;
};

// Sends one call from the page `page_url` in window main and waits for its reply.
inline std::shared_ptr<headless::Reply> call(headless::HeadlessBackend& backend, const std::string& page_url,
                                             const std::string& command, Payload payload = Json::object(),
                                             std::optional<std::string> frame_origin = std::nullopt) {
  backend.load_page("main", page_url);
  auto reply = backend.invoke("main", command, std::move(payload), std::move(frame_origin));
  EXPECT_TRUE(backend.run_until([&] { return reply->settled; }));
  return reply;
}

}  // namespace shell::testing_support
