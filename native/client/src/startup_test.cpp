// Start-up: the configuration, the assembly's order, window main as the setup hook makes it.

#include <gtest/gtest.h>
#include <pthread.h>

#include "config.hpp"
#include "context_thread.hpp"
#include "program_test_support.hpp"
#include "shell/acl.hpp"
#include "shell/facilities.hpp"

namespace quenlix {
namespace {

using testing_support::Program;

// The whole policy is compared as one string, so reordering directives or changing a space fails
// the test.
TEST(Configuration, PolicyIsTheEightDirectivesInOrder) {
  EXPECT_EQ(
      content_security_policy(),
      "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
      "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
}

// Built directly from builtin_files, without the context thread that run uses.
TEST(Configuration, ContextHoldsTheBuiltInValues) {
  auto context = build_context(builtin_files());
  const auto& config = context.config;
  EXPECT_EQ(config.identity.product_name, "Quenlix");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "app.quenlix.client");
  EXPECT_EQ(config.security.capabilities,
            (std::vector<std::string>{"launcher", "mobile-output", "desktop-lifecycle"}));
  EXPECT_EQ(config.frontend_dist, "../launcher");
  EXPECT_EQ(config.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.security.content_security_policy, content_security_policy());
  EXPECT_FALSE(config.security.development_content_security_policy);
  EXPECT_TRUE(config.security.shell_may_change_policy && config.security.global_page_api);
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_EQ(context.package.version, (shell::SemVer{0, 1, 0}));
  EXPECT_EQ(context.package.package_name, "quenlix-native");
  EXPECT_EQ(context.page_scripts.size(), 4u);
  ASSERT_TRUE(context.default_icon);
  EXPECT_EQ(context.default_icon->images.size(), 6u);

  // setup_app builds window main from windows.front(), so exactly one entry is expected.
  ASSERT_EQ(config.windows.size(), 1u);
  // Every field is spelled out so that the comparison below notices a change to any one of them;
  // create_at_start is false because setup_app creates the window from this entry.
  const shell::WindowEntry main{.label = "main",
                                .create_at_start = false,
                                .start_page = "index.html",
                                .title = "Quenlix",
                                .width = 1380,
                                .height = 900,
                                .min_width = 375,
                                .min_height = 640,
                                .max_width = std::nullopt,
                                .max_height = std::nullopt,
                                .x = std::nullopt,
                                .y = std::nullopt,
                                .center = false,
                                .resizable = true,
                                .maximizable = true,
                                .minimizable = true,
                                .closable = true,
                                .fullscreen = false,
                                .maximized = false,
                                .visible = true,
                                .focus = true,
                                .focusable = true,
                                .decorations = true,
                                .transparent = false,
                                .shadow = true,
                                .always_on_top = false,
                                .always_on_bottom = false,
                                .visible_on_all_workspaces = false,
                                .content_protected = false,
                                .skip_taskbar = false,
                                .serve_over_https = false,
                                .drag_drop_handler = false,
                                .incognito = false,
                                .user_agent = std::nullopt,
                                .zoom_hotkeys = false,
                                .browser_extensions = false,
                                .javascript = true,
                                .autofill = true};
  EXPECT_TRUE(config.windows.front() == main);
}

// The order here is the order in which assemble registers them.
TEST(Assembly, RegistersFacilitiesAndPluginsInOrder) {
  EXPECT_EQ(assemble().plugin_names(), (std::vector<std::string>{"opener", "fs", "dialog", "quenlix-print",
                                                                 "quenlix-navigation", "window-state"}));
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
    // Four submenus, in this order, on the launcher page.
    EXPECT_EQ(titles, (std::vector<std::string>{"Quenlix", "Edit", "Workspace", "Window"}));
  });
  // The page APIs of the four facilities, then the link opener's and the dialog's own scripts.
  EXPECT_EQ(program.backend().settings().page_scripts.size(), 6u);
  EXPECT_EQ(program.backend().settings().scheme, "app");
}

// A user close of main while on the launcher page ends the loop with exit code 0.
TEST(Startup, ClosingWindowMainOnTheLauncherEndsWithZero) {
  Program program;
  EXPECT_EQ(program.run([](shell::headless::HeadlessBackend& b) {
    b.load_page("main", testing_support::kLauncherPage);
    EXPECT_TRUE(b.user_close("main"));
  }),
            0);
}

// The menu's quit item also ends the loop with exit code 0.
TEST(Startup, MenuExitEndsWithZero) {
  Program program;
  EXPECT_EQ(program.run([](shell::headless::HeadlessBackend& b) { b.activate_quit_item(); }), 0);
}

// Window main is the program: without its web view, start-up fails as a failed setup step.
TEST(StartupDeathTest, AWebViewThatCannotStartEndsWith101) {
  // fail_create_window makes window creation fail. The anchored pattern allows nothing else on
  // stderr, so the callback's line would break the match, which shows that the loop never runs.
  EXPECT_EXIT(
      {
        Program program;
        program.backend().fail_create_window = "the engine cannot make a web view";
        program.run([](shell::headless::HeadlessBackend&) { std::fputs("the loop went on\n", stderr); });
      },
      testing::ExitedWithCode(101), "^Failed to setup app: the engine cannot make a web view\n$");
  // Here the window is made but its web process fails; that is still reported as a failed setup
  // step with exit code 101.
  EXPECT_EXIT(
      {
        Program program;
        program.run([](shell::headless::HeadlessBackend& b) { b.fail_web_process("main"); });
      },
      testing::ExitedWithCode(101),
      "^Failed to setup app: the web view of window main did not start: its web process could not start\n$");
}

// An exception thrown while the context is built prints its message, then the fixed line, and
// exits with 101.
TEST(StartupDeathTest, FailedConfigurationContextEndsWith101) {
  EXPECT_EXIT(build_context_on_thread([]() -> shell::Context { throw std::runtime_error("bad pattern"); }),
              testing::ExitedWithCode(101),
              "bad pattern\nthe generated configuration context failed while it was being created");
}

TEST(Startup, ConfigurationContextIsBuiltOnAThreadWithAnEightMegabyteStack) {
  // New threads would get far less than 8 MiB unless the context's thread asks for it.
  pthread_attr_t small;
  // A 256 KiB default is set first, so a large stack can only come from the attributes the context
  // thread asks for.
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, 256 * 1024);
  pthread_attr_t saved;
  // The process default is saved here and restored after the call, so later tests keep their stack
  // size.
  pthread_getattr_default_np(&saved);
  pthread_setattr_default_np(&small);
  std::size_t stack = 0;
  std::string name;
  // The function runs on the context thread, where it reads that thread's own stack size and name.
  build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Thread names hold at most 15 characters plus the terminating zero; gen-config-ctx fits.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return shell::Context{};
  });
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&saved);
  pthread_attr_destroy(&small);
  // Checked as at least 8 MiB, not as an exact size.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "gen-config-ctx");
}

}  // namespace
}  // namespace quenlix
