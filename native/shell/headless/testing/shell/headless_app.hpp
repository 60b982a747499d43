#pragma once
// An application on the headless backend, for tests: built from a builder and a context, run with a
// scenario inside its loop, and called from a page as the bridge would call it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/headless_backend.hpp"

namespace shell::headless {

class HeadlessApp {
 public:
  HeadlessApp(Builder builder, Context context, RunEventHandler run_handler = {})
      : run_handler_(std::move(run_handler)) {
    auto owned = std::make_unique<HeadlessBackend>();
    backend_ = owned.get();
    auto built = builder.build(std::move(context), std::move(owned));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
    app_.emplace(std::move(built.value()));
  }

  // Runs the loop with `scenario` inside it; the loop's exit code.
  int run(std::function<void(HeadlessBackend&)> scenario) {
    backend_->scenario = std::move(scenario);
    return app_->run_until_exit(run_handler_);
  }

  AppHandle handle() const { return app_->handle(); }
  HeadlessBackend& backend() { return *backend_; }

 private:
  RunEventHandler run_handler_;
  HeadlessBackend* backend_ = nullptr;
  std::optional<App> app_;
};

// One call from the page `page` in window `label`, waited for.
inline std::shared_ptr<Reply> call(HeadlessBackend& backend, const std::string& label,
                                   const std::string& page, const std::string& command,
                                   Payload payload = Json::object(),
                                   std::optional<std::string> frame_origin = std::nullopt) {
  backend.load_page(label, page);
  auto reply = backend.invoke(label, command, std::move(payload), std::move(frame_origin));
  EXPECT_TRUE(backend.run_until([&] { return reply->settled; })) << command << " from " << page;
  return reply;
}

}  // namespace shell::headless
