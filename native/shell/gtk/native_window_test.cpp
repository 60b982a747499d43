/*
 * Drives a GtkNativeWindow through a live engine and X display and checks what reaches its
 * observer and the fixture's event record. The cases are vetoed and allowed close requests,
 * dropping the window outright, menu items and accelerators, geometry across maximize and full
 * screen, zoom input, the page address under history changes, and a web process ended before the
 * first page. Most tests hand run_steps a list of pairs, each an action and the condition that
 * marks it done, and check the recorded results once the list has run.
 */
#include <gmock/gmock.h>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

class NativeWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Most tests open this page through app_url("/index.html"), so the fixture serves it for that
    // load to commit.
    page("/index.html", "<p>index</p>");
  }

  // Finds a menu item by its exact label. It walks from the window to its layout, then the menu
  // bar, each title's submenu and that submenu's items, and stops at the first match; it returns
  // null when no item matches.
  static GtkWidget* menu_item(GtkNativeWindow& window, const std::string& label) {
    GtkWidget* layout = gtk_bin_get_child(GTK_BIN(window.window()));
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    // The menu bar is taken to be the layout's first child. The list is freed at once because only
    // the widget pointer is kept.
    GtkWidget* bar = GTK_WIDGET(children->data);
    g_list_free(children);
    GtkWidget* found = nullptr;
    GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* title = titles; title && !found; title = title->next) {
      GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title->data));
      GList* items = gtk_container_get_children(GTK_CONTAINER(submenu));
      for (GList* item = items; item && !found; item = item->next) {
        const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
        // Labels are compared as stored, mnemonic underscore included, so callers pass "_About"
        // and "_Exit". Items with no label are skipped.
        if (text && label == text) found = GTK_WIDGET(item->data);
      }
      g_list_free(items);
    }
    g_list_free(titles);
    return found;
  }
};

TEST_F(NativeWindowTest, CloseRequestsAskTheObserverWhichMayKeepTheWindow) {
  RecordingObserver observer;
  // With closing refused, the first request_close must reach the observer and leave the window
  // alive; the third step then allows it.
  observer.allow_close = false;
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); }, [&] { return !observer.finished.empty(); }},
      {[&] { ASSERT_TRUE(window->request_close().ok()); }, [&] { return observer.close_requests == 1; }},
      {[&] {
         EXPECT_FALSE(observer.destroyed);
         observer.allow_close = true;
         ASSERT_TRUE(window->request_close().ok());
       },
       [&] { return observer.destroyed; }},
  }));
  EXPECT_EQ(observer.close_requests, 2);
  // Once destroyed, the window answers both show and state with a failing status.
  EXPECT_FALSE(window->show().ok());
  EXPECT_FALSE(window->state().ok());
}

TEST_F(NativeWindowTest, DroppingTheNativeWindowFirstClosesItWithoutAsking) {
  RecordingObserver observer;
  // The retained reference lets the widget pointer still be compared against the toplevels after
  // the window is dropped.
  GObjectPtr<GtkWidget> toplevel;
  ASSERT_TRUE(run_until(
      [&] {
        toplevel = GObjectPtr<GtkWidget>::retain(GTK_WIDGET(open(app_url("/index.html"), observer).window()));
      },
      [&] { return !observer.finished.empty(); }));
  // Clearing the fixture's windows drops the native window without any close request. The observer
  // hears neither a request nor a destruction, yet the GTK toplevel is gone.
  windows_.clear();
  EXPECT_EQ(observer.close_requests, 0);
  EXPECT_FALSE(observer.destroyed);
  GList* toplevels = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_find(toplevels, toplevel.get()), nullptr);
  g_list_free(toplevels);
}

TEST_F(NativeWindowTest, MenuItemsAndAcceleratorsReachTheApplication) {
  RecordingObserver observer;
  // Builds an enabled custom item whose id doubles as its label, so the recorded ids are also the
  // labels menu_item looks for.
  auto own = [](std::string id, std::optional<std::string> accelerator) {
    return make_item(id, id, true, std::move(accelerator)).value();
  };
  Menu menu{{Submenu{"App",
                     {make_standard(StandardItem::about), make_standard(StandardItem::separator),
                      make_standard(StandardItem::quit)}},
             Submenu{"Go",
                     {own("back", "CmdOrCtrl+["), own("forward", "CmdOrCtrl+]"), own("reload", "CmdOrCtrl+R"),
                      own("plain", std::nullopt)}},
             Submenu{"Window", {make_standard(StandardItem::close_window)}}}};
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] {
         window = &open(app_url("/index.html"), observer);
         ASSERT_TRUE(window->set_menu(menu).ok());
         ASSERT_TRUE(window->set_menu(menu).ok());  // a second menu replaces the first
       },
       [&] { return !observer.finished.empty(); }},
      {[&] {
         GObject* target = G_OBJECT(window->window());
         // CmdOrCtrl binds to Control here: Ctrl+[, Ctrl+] and Ctrl+R each fire an item, while a
         // bare R is claimed by no accelerator.
         EXPECT_TRUE(gtk_accel_groups_activate(target, GDK_KEY_bracketleft, GDK_CONTROL_MASK));
         EXPECT_TRUE(gtk_accel_groups_activate(target, GDK_KEY_bracketright, GDK_CONTROL_MASK));
         EXPECT_TRUE(gtk_accel_groups_activate(target, GDK_KEY_r, GDK_CONTROL_MASK));
         EXPECT_FALSE(gtk_accel_groups_activate(target, GDK_KEY_r, GdkModifierType(0)));
         gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(*window, "plain")));
         gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(*window, "_About")));
         gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(*window, "_Exit")));
         gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(*window, "Close")));
       },
       [&] { return observer.close_requests == 1; }},
  }));
  // Only custom items are recorded, in firing order, with the three accelerators first. About adds
  // nothing, Exit counts once as a quit item, and Close is the single close request the step
  // waited for.
  EXPECT_EQ(events_.menu_items, (std::vector<std::string>{"back", "forward", "reload", "plain"}));
  EXPECT_EQ(events_.quit_items, 1);
}

// State applied before the first show is what the window shows with, and a maximized or
// full-screen window still reports the normal window's size and place.
TEST_F(NativeWindowTest, StateKeepsTheNormalGeometryWhileMaximizedOrFullScreen) {
  RecordingObserver observer;
  GtkNativeWindow* window = nullptr;
  auto mapped = [&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); };
  auto maximized = [&] {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window->window()));
    return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_MAXIMIZED);
  };
  // The normal geometry, 640 by 480 at 120,90, which must survive both maximize and full screen.
  WindowState normal;
  normal.width = 640;
  normal.height = 480;
  normal.x = 120;
  normal.y = 90;
  ASSERT_TRUE(run_steps({
      {[&] {
         window = &open(app_url("/index.html"), observer);
         ASSERT_TRUE(window->apply_state(normal).ok());
         // Applying state does not show the window; it first appears with this geometry once it is
         // mapped.
         EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window->window())));
       },
       [&] {
         // The window manager places the window on its own time.
         int width = 0, height = 0, x = 0, y = 0;
         gtk_window_get_size(window->window(), &width, &height);
         gtk_window_get_position(window->window(), &x, &y);
         return mapped() && width == 640 && height == 480 && x == 120 && y == 90;
       }},
      {[&] { ASSERT_TRUE(window->maximize().ok()); }, maximized},
      {[&] { ASSERT_TRUE(window->set_fullscreen(true).ok()); },
       [&] { return window->is_fullscreen().value(); }},
  }));
  // Full screen and maximized at once, state() still gives the 640x480 at 120,90 set earlier, with
  // both flags set.
  WindowState state = window->state().value();
  EXPECT_EQ(state.width, 640);
  EXPECT_EQ(state.height, 480);
  EXPECT_EQ(state.x, 120);
  EXPECT_EQ(state.y, 90);
  EXPECT_TRUE(state.maximized);
  EXPECT_TRUE(state.fullscreen);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.decorated);
}

// The engine has no zoom shortcuts of its own; this keeps it so. Real key and wheel input
// through the X server, to the focused page.
TEST_F(NativeWindowTest, ZoomShortcutsDoNotZoomThePage) {
  RecordingObserver observer;
  // The page counts keyup and wheel events and reports "ready" once loaded. Then, every 20 ms, it
  // reports device pixel ratio, viewport scale and inner width once at least four keyups and two
  // wheel events have arrived.
  page("/zoom.html", R"(<body style="height: 3000px"><script>
    let keys = 0, wheels = 0;
    addEventListener('keyup', () => ++keys);
    addEventListener('wheel', () => ++wheels);
    __SHELL__.core.invoke('report', 'ready');
    setInterval(() => { if (keys >= 4 && wheels >= 2) __SHELL__.core.invoke('report',
        [window.devicePixelRatio, visualViewport.scale, innerWidth]); }, 20);
  </script></body>)");
  GtkNativeWindow* window = nullptr;
  int width = 0;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/zoom.html"), observer); },
       [&] { return !observer.reports.empty() && gtk_window_is_active(window->window()); }},
      {[&] {
         // The view's width before any input; an unzoomed page keeps innerWidth equal to it.
         width = gtk_widget_get_allocated_width(GTK_WIDGET(window->web_view()));
         gtk_widget_grab_focus(GTK_WIDGET(window->web_view()));
         int x = 0;
         int y = 0;
         // The view's screen origin, so the pointer lands 50 pixels inside the page.
         gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window->web_view())), &x, &y);
         // Input goes to the active window, which this one is; the pointer is put over the page.
         std::string command =
             "xdotool mousemove " + std::to_string(x + 50) + " " + std::to_string(y + 50) +
             " key ctrl+plus ctrl+equal ctrl+minus ctrl+0 keydown ctrl click 4 click 5 keyup ctrl";
         // Spawned asynchronously so the main loop keeps running while input arrives. X buttons 4
         // and 5 are wheel steps, sent with Control held down.
         ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
       },
       [&] { return observer.reports.size() >= 2; }},
  }));
  EXPECT_EQ(webkit_web_view_get_zoom_level(window->web_view()), 1.0);
  // Index 1 skips the "ready" report. A ratio and scale of 1 with an unchanged width show that no
  // zoom took place.
  EXPECT_EQ(observer.reports[1], Json::array({1, 1, width}));
}

// The page's address follows history.pushState and fragment changes; a load that has started
// but not committed (its server never answers) is not the page's address.
TEST_F(NativeWindowTest, ThePageAddressFollowsTheDocumentAndIgnoresProvisionalLoads) {
  LoopbackServer web({{"/app", LoopbackServer::html("<p>app</p>")}});
  SilentServer silent;
  RecordingObserver observer;
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(web.url("/app"), observer); }, [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "history.pushState({}, '', '/app/board/7?x=1#n')"); },
       [&] { return observer.committed.size() == 2; }},
      {[&] { script(*window, "location.hash = 'm'"); }, [&] { return observer.committed.size() == 3; }},
      {[&] { script(*window, "history.replaceState({}, '', '/app/list')"); },
       [&] { return observer.committed.size() == 4; }},
      {[&] { ASSERT_TRUE(window->navigate(silent.url("/never")).ok()); },
       [&] { return silent.connections() > 0; }},
      {[&] { script(*window, "__SHELL__.core.invoke('report', location.href)"); },
       [&] { return !observer.reports.empty(); }},
  }));
  // Four commits: the first load, pushState, the fragment change and replaceState. The unanswered
  // navigation adds none.
  EXPECT_EQ(observer.committed,
            (std::vector<std::string>{web.url("/app"), web.url("/app/board/7?x=1#n"),
                                      web.url("/app/board/7?x=1#m"), web.url("/app/list")}));
  EXPECT_EQ(observer.reports.front(), Json(web.url("/app/list")));
  // Only the first load counts as started; neither the same-document changes nor the provisional
  // load appear.
  EXPECT_EQ(observer.started, std::vector<std::string>{web.url("/app")});
}

// A call says where its document is as it calls, also from a popstate handler after going back
// within the document, which runs before the engine has told the window of the move.
TEST_F(NativeWindowTest, ACallSaysWhereItsDocumentIsAlsoAfterGoingBackWithinIt) {
  LoopbackServer web({{"/app", LoopbackServer::html("<p>app</p>")}});
  RecordingObserver observer;
  GtkNativeWindow* window = nullptr;
  const std::string report_location = "__SHELL__.core.invoke('report', location.href)";
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(web.url("/app"), observer); }, [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "history.pushState(null, '', '/app/moved#n');" + report_location); },
       [&] { return observer.reports.size() == 1; }},
      {[&] {
         // The once-only popstate listener reports location.href when the back move reaches the
         // page. The step waits for that report and for the third commit.
         script(*window,
                "addEventListener('popstate', () => " + report_location + ", {once: true}); history.back()");
       },
       [&] { return observer.reports.size() == 2 && observer.committed.size() == 3; }},
  }));
  EXPECT_EQ(observer.reports, (std::vector<Json>{web.url("/app/moved#n"), web.url("/app")}));
  // The address the window pairs with each call matches location.href at the time of the call, the
  // popstate one included.
  EXPECT_EQ(observer.report_addresses, (std::vector<std::string>{web.url("/app/moved#n"), web.url("/app")}));
  EXPECT_EQ(observer.committed,
            (std::vector<std::string>{web.url("/app"), web.url("/app/moved#n"), web.url("/app")}));
  EXPECT_EQ(observer.started, std::vector<std::string>{web.url("/app")});
}

TEST_F(NativeWindowTest, AWebProcessThatEndsBeforeTheFirstPageIsReported) {
  RecordingObserver observer;
  ASSERT_TRUE(run_until(
      [&] { webkit_web_view_terminate_web_process(open(app_url("/index.html"), observer).web_view()); },
      [&] { return !observer.start_failures.empty(); }));
  // Ending the web process right after open, before anything commits, is reported as a start
  // failure with this reason.
  EXPECT_EQ(observer.start_failures, std::vector<std::string>{"its web process was ended"});
  EXPECT_TRUE(observer.committed.empty());
}

}  // namespace
}  // namespace shell::gtk::testing
