/*
 * Drives handle_menu_event through the headless backend and checks which scripts, prints,
 * fullscreen changes and opened URIs each menu id produces. The three tests cover the action of
 * each id on window main, the silent dropping of every failure, and the choice between the focused
 * window and window main. Each test runs inside a Program, whose run callback gets the backend to
 * load pages, fire menu items and read the recorded effects.
 */
#include <gtest/gtest.h>

#include "program_test_support.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

TEST(MenuEvents, OwnItemsActOnWindowMainsPage) {
  testing_support::Program program;
  program.run([](shell::headless::HeadlessBackend& b) {
    b.load_page("main", testing_support::kLauncherPage);
    auto* main = b.window("main");
    // about, Back and the empty id match no branch, so they add no script; reload on the launcher,
    // which is no workspace page, runs the reload script at once.
    for (const char* id : {"back", "forward", "reload", "undo-typing", "redo-typing", "about", "Back", ""}) {
      b.activate_menu_item(id);
    }
    EXPECT_EQ(main->scripts,
              (std::vector<std::string>{"window.history.back()", "window.history.forward()",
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
    // Plain http on the workspace host is not a workspace URL, so the count stays at one.
    b.load_page("main", "http://" + std::string(workspace_host()) + "/app");
    b.activate_menu_item("browser");
    EXPECT_EQ(b.opened_uris.size(), 1u);
  });
}

TEST(MenuEvents, FailuresAreDroppedSilently) {
  testing_support::Program program;
  program.run([](shell::headless::HeadlessBackend& b) {
    auto* main = b.window("main");
    main->fail_requests = true;  // the focus query fails too: main is still the target
    for (const char* id : {"back", "reload", "print", "fullscreen", "browser"}) b.activate_menu_item(id);
    main->fail_requests = false;
    b.activate_menu_item("browser");  // no page yet: its URL cannot be read
    b.load_page("main", workspace_page());
    b.fail_open_uri = true;
    b.activate_menu_item("browser");
    // None of the failed requests left an effect, and no message dialog was shown either.
    EXPECT_TRUE(main->scripts.empty());
    EXPECT_EQ(main->prints, 0);
    EXPECT_FALSE(main->fullscreen);
    EXPECT_TRUE(b.opened_uris.empty());
    EXPECT_TRUE(b.messages.empty());
    b.fail_open_uri = false;
    b.activate_menu_item("back");  // the menu still works
    EXPECT_EQ(main->scripts, std::vector<std::string>{"window.history.back()"});
  });
}

TEST(MenuEvents, TheFocusedWindowIsTheTargetAndWindowMainOtherwise) {
  testing_support::Program program(testing_support::with_second_window(assemble(), "other"));
  program.run([](shell::headless::HeadlessBackend& b) {
    auto* main = b.window("main");
    auto* other = b.window("other");
    const auto main_page = workspace_page("/app/main");
    const auto other_page = workspace_page("/app/other");
    b.load_page("main", main_page);
    b.load_page("other", other_page);
    // Clears the record, fires browser and then print, and returns the opened page, which tells
    // which window was the target.
    auto acted_on = [&] {
      b.opened_uris.clear();
      b.activate_menu_item("browser");
      b.activate_menu_item("print");
      return b.opened_uris;
    };

    EXPECT_EQ(acted_on(), std::vector<std::string>{main_page});  // neither has the focus
    other->focused = true;
    EXPECT_EQ(acted_on(), std::vector<std::string>{other_page});
    // print went to the same target as browser, so each window has printed once.
    EXPECT_EQ(std::pair(main->prints, other->prints), std::pair(1, 1));
    other->fail_requests = true;  // a failed focus query counts as no focus
    EXPECT_EQ(acted_on(), std::vector<std::string>{main_page});
    EXPECT_EQ(std::pair(main->prints, other->prints), std::pair(2, 1));
  });
}

}  // namespace
}  // namespace quenlix
