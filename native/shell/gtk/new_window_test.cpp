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
      {[&] { window = &open(app_url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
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
  EXPECT_TRUE(events_.popups.empty());
  EXPECT_FALSE(web.requested("/outside?open"));
  EXPECT_FALSE(web.requested("/outside?link"));
}

// An allowed window is the backend's own plain window, related to its opener: it loads the
// page and reports its life to the application's observer, but has no page bridge and no hooks.
TEST_F(NewWindowTest, AnAllowedWindowOpensWithoutBridgeOrHooks) {
  RecordingObserver observer;
  observer.new_window = [](const url::Url&) { return NewWindowResponse::allow; };
  page("/index.html", R"(<script>
    window.addEventListener('message', (event) => __SHELL__.core.invoke('report', event.data));
  </script>)");
  // The window shares its opener's content manager, but the bridge's endpoint is not in the
  // page's world.
  page("/popup.html", R"(<script>
    opener.postMessage({shell: typeof window.__SHELL__,
                        handlers: Object.keys(window.webkit?.messageHandlers ?? {})}, '*');
  </script>)");
  page("/next.html", "<p>next</p>");
  GtkNativeWindow* window = nullptr;
  RecordingObserver* popup = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "window.popup = window.open('/popup.html')"); },
       [&] { return !observer.reports.empty() && !events_.popup_observers.empty(); }},
      {[&] {
         popup = &events_.popup_observers.front();
         script(*window, "popup.location.href = '/next.html'");
       },
       [&] { return popup->committed.size() == 2; }},
      {[&] { script(*window, "popup.close()"); }, [&] { return popup->destroyed; }},
  }));
  EXPECT_EQ(observer.new_windows, std::vector<std::string>{app_url("/popup.html")});
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"shell": "undefined", "handlers": []})"));
  ASSERT_EQ(events_.popups.size(), 1u);
  EXPECT_EQ(popup->committed, (std::vector<std::string>{app_url("/popup.html"), app_url("/next.html")}));
  EXPECT_TRUE(popup->navigations.empty());
  EXPECT_EQ(popup->close_requests, 1);
  EXPECT_EQ(observer.navigations, std::vector<std::string>{app_url("/index.html")});
}

}  // namespace
}  // namespace shell::gtk::testing
