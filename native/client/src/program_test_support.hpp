#pragma once
// The real program's assembly, configuration and handlers on the headless backend.

#include <gtest/gtest.h>

#include "assembly.hpp"
#include "config.hpp"
#include "context.hpp"
#include "shell/headless_app.hpp"
#include "setup.hpp"
#include "url_policy.hpp"

namespace quenlix::testing_support {

inline std::string workspace_page(const std::string& rest = "/app") {
  return std::string("https://") + workspace_host() + rest;
}

inline constexpr const char* launcher_page = "app://localhost/index.html";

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
      : HeadlessApp(std::move(builder), build_context(builtin_files())) {}
};

}  // namespace quenlix::testing_support
