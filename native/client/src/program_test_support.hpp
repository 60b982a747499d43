#pragma once
// The real program's assembly, configuration and handlers on the headless backend.

#include <gtest/gtest.h>

#include <optional>

#include "assembly.hpp"
#include "config.hpp"
#include "context.hpp"
#include "dispatch.hpp"
#include "leave_guards.hpp"
#include "setup.hpp"
#include "shell/headless_app.hpp"
#include "url_policy.hpp"

namespace quenlix::testing_support {

inline std::string workspace_page(const std::string& rest = "/app") {
  return std::string("https://") + workspace_host() + rest;
}

inline constexpr const char* kLauncherPage = "app://localhost/index.html";

// `builder` whose setup hook also makes a second window `label` from window main's entry,
// without main's hooks, after main.
inline shell::Builder with_second_window(shell::Builder builder, const std::string& label) {
  builder.setup([label](shell::App& app) {
    auto main = setup_app(app);
    if (!main) return main;
    auto entry = main_window_entry();
    entry.label = label;
    auto window = shell::WindowBuilder(app.handle(), entry).build();
    return window ? shell::Status() : shell::Status(window.error());
  });
  return builder;
}

// The program as `run` assembles it, or `builder` when a test needs to change a handler.
class Program : public shell::headless::HeadlessApp {
 public:
  explicit Program(shell::Builder builder = assemble())
      : HeadlessApp(std::move(builder), build_context(builtin_files()), handle_app_event) {}
};

// One call from `page` in window `label` (with no page, from a window that has shown none yet) handed to the
// dispatch as the channel would, past the grants, so that a command's own caller check is reached; waited
// for.
inline std::shared_ptr<shell::headless::Reply> dispatch_from(shell::headless::HeadlessBackend& backend,
                                                             const shell::AppHandle& app,
                                                             const std::string& label,
                                                             const std::optional<std::string>& page,
                                                             const std::string& command,
                                                             shell::Payload payload = shell::Json::object()) {
  if (page) backend.load_page(label, *page);
  auto reply = std::make_shared<shell::headless::Reply>();
  auto window = app.get_webview_window(label);
  EXPECT_TRUE(window) << label;
  if (!window) return reply;
  EXPECT_TRUE(dispatch_command(shell::Invoke{command, *window, std::move(payload),
                                             shell::Responder(backend.reply_to(reply), command)}));
  EXPECT_TRUE(backend.run_until([&] { return reply->settled; }))
      << command << " from " << page.value_or("no page");
  EXPECT_EQ(reply->answers, 1);
  return reply;
}

}  // namespace quenlix::testing_support
