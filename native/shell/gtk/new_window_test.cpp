/*
 * Tests how an open window treats a page's requests for new windows, whether from window.open or a
 * target=_blank link. Each test serves pages, sets hooks on a RecordingObserver, and drives the
 * window with run_steps: each step pairs an action with a condition that is awaited before the
 * next step runs. The first test checks that each request reaches the new-window hook once and
 * that a denied one loads nothing. The others check that an allowed window has no page bridge but
 * still passes its navigations and its own window requests through the opener's hooks, and closes
 * with the opener.
 */
#include <algorithm>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"
#include "signal_connection.hpp"

namespace shell::gtk::testing {
namespace {

class NewWindowTest : public EngineTest {};

TEST_F(NewWindowTest, ScriptAndLinkRequestsReachTheHookOnceAndDeniedOnesOpenNothing) {
  LoopbackServer web({{"/outside", LoopbackServer::html("<p>outside</p>")}});
  RecordingObserver observer;
  // The link's target is /outside?link, so it can be told apart from the window.open request for
  // /outside?open.
  page("/index.html", "<a id=link target=_blank href=\"" + web.url("/outside") + "?link\">x</a>");
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); }, [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "window.open(" + Json(web.url("/outside?open")).dump() + ")"); },
       [&] { return observer.new_windows.size() == 1; }},
      {[&] { script(*window, "document.getElementById('link').click()"); },
       [&] { return observer.new_windows.size() == 2; }},
      // A call that arrives after both requests proves neither is asked about again.
      {[&] { script(*window, "__SHELL__.core.invoke('report', window.open('about:blank') === null)"); },
       [&] { return !observer.reports.empty(); }},
  }));
  // One entry per request, in step order, with about:blank last: neither earlier request reached
  // the hook a second time.
  EXPECT_EQ(observer.new_windows,
            (std::vector<std::string>{web.url("/outside?open"), web.url("/outside?link"), "about:blank"}));
  // window.open returned null, so the page was given no window.
  EXPECT_EQ(observer.reports.front(), Json(true));
  EXPECT_EQ(window->popup_count(), 0u);
  // The loopback server never saw either URL, so a denied request is refused before anything is
  // fetched.
  EXPECT_FALSE(web.requested("/outside?open"));
  EXPECT_FALSE(web.requested("/outside?link"));
}

// An allowed window is the engine's plain window, related to its opener: no page bridge and
// nothing reported to the application, but what it navigates to passes its opener's hooks
// (a refused target is never requested), and it closes with its opener.
TEST_F(NewWindowTest, AnAllowedWindowFollowsItsOpenersPolicyAndClosesWithIt) {
  LoopbackServer web({{"/outside", LoopbackServer::html("<p>outside</p>")}});
  RecordingObserver observer;
  // Allows only targets under the application's scheme and denies the rest, so /popup.html opens
  // and the loopback URL does not.
  observer.new_window = [](const url::Url& target) {
    return target.scheme() == kScheme ? NewWindowResponse::allow : NewWindowResponse::deny;
  };
  observer.navigation = [](const url::Url& target) { return target.scheme() == kScheme; };
  page("/index.html", R"(<script>
    window.addEventListener('message', (event) => __SHELL__.core.invoke('report', event.data));
  </script>)");
  // The window shares its opener's content manager, but the bridge's endpoint is not in the
  // page's world.
  page("/popup.html", R"(<script>
    opener.postMessage({shell: typeof window.__SHELL__,
                        handlers: Object.keys(window.webkit?.messageHandlers ?? {})}, '*');
  </script>)");
  page("/next.html", "<script>opener.postMessage(location.pathname, '*');</script>");
  GtkNativeWindow* window = nullptr;
  // Counts GTK toplevels of the TOPLEVEL type only, so windows of the POPUP type are left out of
  // the count.
  auto toplevels = [] {
    GList* list = gtk_window_list_toplevels();
    std::size_t count = 0;
    for (GList* item = list; item; item = item->next) {
      count += gtk_window_get_window_type(GTK_WINDOW(item->data)) == GTK_WINDOW_TOPLEVEL;
    }
    g_list_free(list);
    return count;
  };
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); }, [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "window.popup = window.open('/popup.html')"); },
       [&] { return observer.reports.size() == 1 && window->popup_count() == 1; }},
      {[&] { script(*window, "popup.location.href = '/next.html'"); },
       [&] { return observer.reports.size() == 2; }},
      {[&] { script(*window, "popup.location.href = " + Json(web.url("/outside")).dump()); },
       [&] {
         // The step ends once the navigation hook has been asked about /outside, which that hook
         // refuses.
         return std::count(observer.navigations.begin(), observer.navigations.end(), web.url("/outside"));
       }},
      {[&] {
         // Two toplevels: the opener and its allowed window.
         EXPECT_EQ(toplevels(), 2u);
         ASSERT_TRUE(window->request_close().ok());
       },
       [&] { return observer.destroyed; }},
  }));
  // Only the window.open request reaches the new-window hook; the pop-up's later navigations go to
  // the navigation hook instead.
  EXPECT_EQ(observer.new_windows, std::vector<std::string>{app_url("/popup.html")});
  ASSERT_EQ(observer.reports.size(), 2u) << Json(observer.reports).dump();
  // The pop-up sees no __SHELL__ and no message handlers, because the bridge's handler lives in
  // another script world.
  EXPECT_EQ(observer.reports[0], Json::parse(R"({"shell": "undefined", "handlers": []})"));
  EXPECT_EQ(observer.reports[1], Json("/next.html"));
  // Only the opener's commit is reported; the pop-up's loads are not.
  EXPECT_EQ(observer.committed, std::vector<std::string>{app_url("/index.html")});
  EXPECT_EQ(observer.close_requests, 1);
  EXPECT_TRUE(web.requests().empty());
  // After the close, neither window is left, so the pop-up closed along with its opener.
  EXPECT_EQ(toplevels(), 0u);
}

// The web view of the first window other than `opener` that is open now, or null.
WebKitWebView* other_web_view(GtkWindow* opener) {
  // Skips the opener, takes each other window's single child as a container, and returns the first
  // web view among that child's direct children.
  WebKitWebView* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item && !found; item = item->next) {
    if (item->data == opener || !GTK_IS_BIN(item->data)) continue;
    GtkWidget* layout = gtk_bin_get_child(GTK_BIN(item->data));
    if (!layout || !GTK_IS_CONTAINER(layout)) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    for (GList* child = children; child && !found; child = child->next) {
      if (WEBKIT_IS_WEB_VIEW(child->data)) found = WEBKIT_WEB_VIEW(child->data);
    }
    g_list_free(children);
  }
  g_list_free(toplevels);
  return found;
}

// What an allowed window does in its own user gesture passes its opener's hooks as well: a
// window of another origin is not opened and a navigation there is never requested.
TEST_F(NewWindowTest, AnAllowedWindowsOwnClickNeitherOpensNorLoadsAnotherOrigin) {
  // Serves two pages of another origin, neither of which should ever be fetched.
  LoopbackServer outside(
      {{"/third", LoopbackServer::html("<p>third</p>")}, {"/away", LoopbackServer::html("<p>away</p>")}});
  LoopbackServer workspace({
      {"/index.html", LoopbackServer::html(R"(<script>
        window.addEventListener('message', (event) => __SHELL__.core.invoke('report', event.data));
      </script>)")},
      {"/popup.html", LoopbackServer::html("<script>opener.postMessage('ready', '*');</script>")},
  });
  // Origins are compared as serialized strings, so another loopback port counts as another origin.
  auto on_workspace = [&](const url::Url& target) {
    return target.origin().serialize() == workspace.origin();
  };
  RecordingObserver observer;
  observer.new_window = [&](const url::Url& target) {
    return on_workspace(target) ? NewWindowResponse::allow : NewWindowResponse::deny;
  };
  observer.navigation = on_workspace;
  GtkNativeWindow* window = nullptr;
  WebKitWebView* popup = nullptr;
  int popup_loads_finished = 0;
  // The unary plus turns the capture-free lambda into a plain function pointer, which G_CALLBACK
  // needs; each WEBKIT_LOAD_FINISHED event adds one to the int behind `count`.
  auto count_finished = +[](WebKitWebView*, WebKitLoadEvent event, gpointer count) {
    *static_cast<int*>(count) += event == WEBKIT_LOAD_FINISHED;
  };
  SignalConnection finished_counter;
  // Script evaluated by the application runs as the page's user gesture.
  auto in_popup = [&](const std::string& source) {
    // Runs in the page's world, with no result callback, so any return value is dropped.
    webkit_web_view_evaluate_javascript(popup, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  };
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(workspace.url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "window.open('/popup.html')"); },
       [&] {
         // Looked up again on each poll, because the pop-up's window may not exist yet.
         popup = other_web_view(window->window());
         // Waiting until popup.html has finished loading keeps its own finish out of the counter,
         // which is connected only in the next step.
         return observer.reports.size() == 1 && popup && !webkit_web_view_is_loading(popup);
       }},
      {[&] {
         finished_counter =
             SignalConnection(popup, "load-changed", G_CALLBACK(count_finished), &popup_loads_finished);
         in_popup("opener.postMessage({third: window.open(" + Json(outside.url("/third")).dump() +
                  ") === null}, '*')");
       },
       [&] { return observer.reports.size() == 2; }},
      {[&] { in_popup("location.href = " + Json(outside.url("/away")).dump()); },
       [&] { return popup_loads_finished == 1; }},
  }));
  // The pop-up's request for /third reached the opener's new-window hook.
  EXPECT_EQ(observer.new_windows,
            (std::vector<std::string>{workspace.url("/popup.html"), outside.url("/third")}));
  // window.open returned null inside the pop-up.
  EXPECT_EQ(observer.reports.at(1), Json::parse(R"({"third": true})"));
  EXPECT_EQ(window->popup_count(), 1u);
  EXPECT_EQ(std::count(observer.navigations.begin(), observer.navigations.end(), outside.url("/away")), 1);
  // The pop-up still shows popup.html, so the refused navigation did not replace it.
  EXPECT_STREQ(webkit_web_view_get_uri(popup), workspace.url("/popup.html").c_str());
  EXPECT_TRUE(outside.requests().empty());
}

}  // namespace
}  // namespace shell::gtk::testing
