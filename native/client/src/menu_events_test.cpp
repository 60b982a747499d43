#include <gtest/gtest.h>

#include "program_test_support.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

TEST(MenuEvents, OwnItemsActOnWindowMainsPage) {
  testing_support::Program program;
  program.run([](shell::headless::HeadlessBackend& b) {
    b.load_page("main", testing_support::launcher_page);
    auto* main = b.window("main");
    for (const char* id : {"back", "forward", "reload", "undo-typing", "redo-typing", "about", "Back", ""}) {
      b.activate_menu_item(id);
    }
    EXPECT_EQ(main->scripts, (std::vector<std::string>{"window.history.back()", "window.history.forward()",
                                                      "window.location.reload()", "document.execCommand('undo')",
                                                      "document.execCommand('redo')"}));
    b.activate_menu_item("print");
    EXPECT_EQ(main->prints, 1);
    b.activate_menu_item("fullscreen");
    EXPECT_TRUE(main->fullscreen);
    b.activate_menu_item("fullscreen");
    EXPECT_FALSE(main->fullscreen);

    b.activate_menu_item("browser");
    EXPECT_TRUE(b.opened_uris.empty());  // the launcher is not opened in a browser
    const auto page = workspace_page("/app/board?id=7#note");
    b.load_page("main", page);
    b.activate_menu_item("browser");
    EXPECT_EQ(b.opened_uris, std::vector<std::string>{page});
    b.load_page("main", "http://" + std::string(workspace_host()) + "/app");
    b.activate_menu_item("browser");
    EXPECT_EQ(b.opened_uris.size(), 1u);
  });
}

TEST(MenuEvents, FailuresAreDroppedSilently) {
  testing_support::Program program;
  program.run([](shell::headless::HeadlessBackend& b) {
    b.window("main")->fail_requests = true;
    for (const char* id : {"back", "reload", "print", "fullscreen", "browser"}) b.activate_menu_item(id);
    EXPECT_NE(b.window("main"), nullptr);
  });
}

}  // namespace
}  // namespace quenlix
