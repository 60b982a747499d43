#pragma once
// The real program's assembly, configuration and handlers on the headless backend.

#include <gtest/gtest.h>

#include "assembly.hpp"
#include "context.hpp"
#include "dispatch.hpp"
#include "leave_guards.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/headless_app.hpp"
#include "url_policy.hpp"

namespace quenlix::testing_support {

inline std::shared_ptr<const shell::AssetTable> builtin_files() {
  return std::shared_ptr<const shell::AssetTable>(&launcher_files(), [](const shell::AssetTable*) {});
}

inline std::string workspace_page(const std::string& rest = "/app") {
  return std::string("https://") + workspace_host() + rest;
}

inline constexpr const char* launcher_page = "app://localhost/index.html";

// The program as `run` assembles it, or `builder` when a test needs to change a handler.
class Program : public shell::headless::HeadlessApp {
 public:
  explicit Program(shell::Builder builder = assemble())
      : HeadlessApp(std::move(builder), build_context(builtin_files()), handle_app_event) {}
};

// One call from `page` in window `label` handed to the dispatch as the channel would, past the
// grants, so that a command's own caller check is reached; waited for.
inline std::shared_ptr<shell::headless::Reply> dispatch_from(shell::headless::HeadlessBackend& backend,
                                                             const shell::AppHandle& app, const std::string& label,
                                                             const std::string& page, const std::string& command,
                                                             shell::Payload payload = shell::Json::object()) {
  backend.load_page(label, page);
  auto reply = std::make_shared<shell::headless::Reply>();
  auto window = app.get_webview_window(label);
  EXPECT_TRUE(window) << label;
  if (!window) return reply;
  EXPECT_TRUE(dispatch_command(
      shell::Invoke{command, *window, std::move(payload), shell::Responder(backend.reply_to(reply), command)}));
  EXPECT_TRUE(backend.run_until([&] { return reply->settled; })) << command << " from " << page;
  EXPECT_EQ(reply->answers, 1);
  return reply;
}

}  // namespace quenlix::testing_support
