#include <algorithm>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

class NewWindowTest : public EngineTest {};

TEST_F(NewWindowTest, ScriptAndLinkRequestsReachTheHookOnceAndDeniedOnesOpenNothing) {
  LoopbackServer web({{"/outside", LoopbackServer::html("<p>outside</p>")}});
  RecordingObserver observer;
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
  EXPECT_EQ(observer.new_windows,
            (std::vector<std::string>{web.url("/outside?open"), web.url("/outside?link"), "about:blank"}));
  EXPECT_EQ(observer.reports.front(), Json(true));
  EXPECT_EQ(window->popup_count(), 0u);
  EXPECT_FALSE(web.requested("/outside?open"));
  EXPECT_FALSE(web.requested("/outside?link"));
}

// An allowed window is the engine's plain window, related to its opener: no page bridge and
// nothing reported to the application, but what it navigates to passes its opener's hooks
// (a refused target is never requested), and it closes with its opener.
TEST_F(NewWindowTest, AnAllowedWindowFollowsItsOpenersPolicyAndClosesWithIt) {
  LoopbackServer web({{"/outside", LoopbackServer::html("<p>outside</p>")}});
  RecordingObserver observer;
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
         return std::count(observer.navigations.begin(), observer.navigations.end(), web.url("/outside"));
       }},
      {[&] {
         EXPECT_EQ(toplevels(), 2u);
         ASSERT_TRUE(window->request_close().ok());
       },
       [&] { return observer.destroyed; }},
  }));
  EXPECT_EQ(observer.new_windows, std::vector<std::string>{app_url("/popup.html")});
  ASSERT_EQ(observer.reports.size(), 2u) << Json(observer.reports).dump();
  EXPECT_EQ(observer.reports[0], Json::parse(R"({"shell": "undefined", "handlers": []})"));
  EXPECT_EQ(observer.reports[1], Json("/next.html"));
  EXPECT_EQ(observer.committed, std::vector<std::string>{app_url("/index.html")});
  EXPECT_EQ(observer.close_requests, 1);
  EXPECT_TRUE(web.requests().empty());
  EXPECT_EQ(toplevels(), 0u);
}

}  // namespace
}  // namespace shell::gtk::testing
