#pragma once
// The real program's assembly, configuration and handlers on the headless backend.

#include <gtest/gtest.h>

#include "assembly.hpp"
#include "context.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/headless_backend.hpp"
#include "url_policy.hpp"

namespace quenlix::testing_support {

inline std::shared_ptr<const shell::AssetTable> builtin_files() {
  return std::shared_ptr<const shell::AssetTable>(&launcher_files(), [](const shell::AssetTable*) {});
}

inline std::string workspace_page(const std::string& rest = "/app") {
  return std::string("https://") + workspace_host() + rest;
}

inline constexpr const char* launcher_page = "app://localhost/index.html";

class Program {
 public:
  // The program as `run` assembles it, or `builder` when a test needs to change a handler.
  explicit Program(shell::Builder builder = assemble()) {
    auto owned = std::make_unique<shell::headless::HeadlessBackend>();
    backend_ = owned.get();
    auto built = builder.build(build_context(builtin_files()), std::move(owned));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
    app_.emplace(std::move(built.value()));
  }

  int run(std::function<void(shell::headless::HeadlessBackend&)> scenario) {
    backend_->scenario = std::move(scenario);
    return app_->run_until_exit({});
  }

  shell::AppHandle handle() const { return app_->handle(); }
  shell::headless::HeadlessBackend& backend() { return *backend_; }

 private:
  shell::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<shell::App> app_;
};

// One call from `page` in window `label`, waited for.
inline std::shared_ptr<shell::headless::Reply> call_from(shell::headless::HeadlessBackend& backend,
                                                         const std::string& label, const std::string& page,
                                                         const std::string& command,
                                                         shell::Payload payload = shell::Json::object(),
                                                         std::optional<std::string> frame_origin = std::nullopt) {
  backend.load_page(label, page);
  auto reply = backend.invoke(label, command, std::move(payload), std::move(frame_origin));
  EXPECT_TRUE(backend.run_until([&] { return reply->settled; })) << command << " from " << page;
  return reply;
}

}  // namespace quenlix::testing_support
