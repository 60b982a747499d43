#pragma once
// The real program's assembly, configuration and handlers on the headless backend.

#include <gtest/gtest.h>

#include "assembly.hpp"
#include "context.hpp"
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
      : HeadlessApp(std::move(builder), build_context(builtin_files())) {}
};

}  // namespace quenlix::testing_support
