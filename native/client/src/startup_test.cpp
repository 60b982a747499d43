// Start-up: the configuration, the assembly's order, window main as the setup hook makes it.

#include <gtest/gtest.h>

#include "config.hpp"
#include "program_test_support.hpp"
#include "context_thread.hpp"
#include "shell/acl.hpp"
#include "shell/facilities.hpp"

namespace quenlix {
namespace {

using testing_support::Program;

TEST(Configuration, PolicyIsTheEightDirectivesInOrder) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
            "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
}

TEST(Configuration, ContextHoldsTheBuiltInValues) {
  auto context = build_context(testing_support::builtin_files());
  const auto& config = context.config;
  EXPECT_EQ(config.identity.product_name, "Quenlix");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "app.quenlix.client");
  EXPECT_EQ(config.security.capabilities, (std::vector<std::string>{"launcher", "mobile-output", "desktop-lifecycle"}));
  EXPECT_EQ(config.frontend_dist, "../launcher");
  EXPECT_EQ(config.bundle.icons.size(), 5u);
  EXPECT_EQ(context.package.version, (shell::SemVer{0, 1, 0}));
  EXPECT_EQ(context.package.package_name, "quenlix-native");
  EXPECT_EQ(context.page_scripts.size(), 4u);
  ASSERT_TRUE(context.default_icon);
  EXPECT_EQ(context.default_icon->images.size(), 6u);

  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_FALSE(main.create_at_start);
  EXPECT_EQ(main.title, "Quenlix");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1380, 900));
  EXPECT_EQ(main.min_width, 375);
  EXPECT_EQ(main.min_height, 640);
  EXPECT_FALSE(main.max_width || main.max_height);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable && main.decorations);
  EXPECT_FALSE(main.zoom_hotkeys);
  EXPECT_FALSE(main.serve_over_https);
}

TEST(Assembly, RegistersFacilitiesAndPluginsInOrder) {
  EXPECT_EQ(assemble().plugin_names(),
            (std::vector<std::string>{"opener", "fs", "dialog", "quenlix-print", "quenlix-navigation", "window-state"}));
}

TEST(Startup, SetupHookMakesWindowMainWithTheMenuOnTheLauncher) {
  Program program;
  EXPECT_TRUE(program.backend().all_windows().empty());  // none before the loop's ready step
  program.run([](shell::headless::HeadlessBackend& b) {
    ASSERT_EQ(b.all_windows().size(), 1u);
    auto* main = b.window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->shown);
    EXPECT_EQ(main->spec.start_url, "app://localhost/index.html");
    EXPECT_TRUE(main->spec.page_bridge);
    ASSERT_TRUE(main->menu);
    std::vector<std::string> titles;
    for (const auto& submenu : main->menu->submenus) titles.push_back(submenu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Quenlix", "Edit", "Workspace", "Window"}));
  });
  // The page APIs of the four facilities, then the link opener's and the dialog's own scripts.
  EXPECT_EQ(program.backend().settings().page_scripts.size(), 6u);
  EXPECT_EQ(program.backend().settings().scheme, "app");
}

TEST(Startup, ClosingWindowMainOnTheLauncherEndsWithZero) {
  Program program;
  EXPECT_EQ(program.run([](shell::headless::HeadlessBackend& b) {
    b.load_page("main", testing_support::launcher_page);
    EXPECT_TRUE(b.user_close("main"));
  }),
            0);
}

TEST(Startup, MenuExitEndsWithZero) {
  Program program;
  EXPECT_EQ(program.run([](shell::headless::HeadlessBackend& b) { b.activate_quit_item(); }), 0);
}

// Window main is the program: without its web view, start-up fails as a failed setup step.
TEST(StartupDeathTest, AWebViewThatCannotStartEndsWith101) {
  EXPECT_EXIT(
      {
        Program program;
        program.backend().fail_create_window = "the engine cannot make a web view";
        program.run([](shell::headless::HeadlessBackend&) { std::fputs("the loop went on\n", stderr); });
      },
      testing::ExitedWithCode(101), "^Failed to setup app: the engine cannot make a web view\n$");
  EXPECT_EXIT(
      {
        Program program;
        program.run([](shell::headless::HeadlessBackend& b) { b.fail_web_process("main"); });
      },
      testing::ExitedWithCode(101),
      "^Failed to setup app: the web view of window main did not start: its web process could not start\n$");
}

TEST(StartupDeathTest, FailedConfigurationContextEndsWith101) {
  EXPECT_EXIT(build_context_on_thread([]() -> shell::Context { throw std::runtime_error("bad pattern"); }),
              testing::ExitedWithCode(101),
              "bad pattern\nthe generated configuration context failed while it was being created");
}

TEST(Startup, ConfigurationContextIsBuiltOnAThreadWithAnEightMegabyteStack) {
  std::size_t stack = 0;
  std::string name;
  build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return shell::Context{};
  });
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "gen-config-ctx");
}

}  // namespace
}  // namespace quenlix
