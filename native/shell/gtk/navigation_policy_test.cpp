#include <gmock/gmock.h>

#include <algorithm>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

using ::testing::Contains;
using ::testing::Each;

class NavigationPolicyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    page("/index.html", "<p>start</p>");
    page("/second.html", "<p>second</p>");
  }

  long count(const std::vector<std::string>& list, const std::string& value) {
    return std::count(list.begin(), list.end(), value);
  }
};

// Each target is proposed from the page; the hook refuses all but the built-in pages. A
// refused navigation leaves the page where it was, which then reports its own address.
TEST_F(NavigationPolicyTest, MainFrameNavigationsReachTheHookAndRefusalsKeepThePage) {
  LoopbackServer web({{"/page", LoopbackServer::html("<p>web</p>")},
                      {"/hop", LoopbackServer::redirect("/elsewhere")},
                      {"/elsewhere", LoopbackServer::html("<p>elsewhere</p>")}});
  RecordingObserver observer;
  observer.navigation = [](const url::Url& target) { return target.scheme() == kScheme; };
  const std::vector<std::pair<std::string, std::string>> refused = {
      // {what the page assigns to location, the URL the hook hears last}
      {web.url("/page"), web.url("/page")},
      {"about:blank", "about:blank"},
      {"mailto:someone@example.com?subject=hi", "mailto:someone@example.com?subject=hi"},
      {"tel:+123", "tel:+123"},
      {"unknown-scheme:thing", "unknown-scheme:thing"},
      {"data:text/html,<p>data</p>", "data:text/html,<p>data</p>"},
  };
  std::vector<Step> steps = {{[&] { open(app_url("/index.html"), observer); },
                              [&] { return !observer.finished.empty(); }}};
  for (std::size_t index = 0; index < refused.size(); ++index) {
    const auto& [assigned, heard] = refused[index];
    steps.push_back({[&, assigned = assigned] {
                       script(*static_cast<GtkNativeWindow*>(windows_.back().get()),
                              "location.href = " + Json(assigned).dump());
                     },
                     [&, heard = heard] { return count(observer.navigations, heard) == 1; }});
    steps.push_back({[&] {
                       script(*static_cast<GtkNativeWindow*>(windows_.back().get()),
                              "__SHELL__.core.invoke('report', location.href)");
                     },
                     [&, index] { return observer.reports.size() == index + 1; }});
  }
  ASSERT_TRUE(run_steps(std::move(steps)));
  EXPECT_THAT(observer.reports, Each(Json(app_url("/index.html"))));
  EXPECT_EQ(observer.committed, std::vector<std::string>{app_url("/index.html")});
  EXPECT_TRUE(web.requested("/page"));  // a response decision needs the response's head
}

TEST_F(NavigationPolicyTest, AMainFrameRedirectIsDecidedBeforeItsRequestLeaves) {
  LoopbackServer web({{"/hop", LoopbackServer::redirect("/elsewhere")},
                      {"/elsewhere", LoopbackServer::html("<p>elsewhere</p>")},
                      {"/allowed-hop", LoopbackServer::redirect("/landed")},
                      {"/landed", LoopbackServer::html("<p>landed</p>")}});
  RecordingObserver observer;
  observer.navigation = [&](const url::Url& target) { return target.href() != web.url("/elsewhere"); };
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { ASSERT_TRUE(window->navigate(web.url("/hop")).ok()); },
       [&] { return count(observer.navigations, web.url("/elsewhere")) == 1; }},
      {[&] { ASSERT_TRUE(window->navigate(web.url("/allowed-hop")).ok()); },
       [&] { return !observer.committed.empty() && observer.committed.back() == web.url("/landed"); }},
      {[&] { script(*window, "location.href = '/hop'"); },
       [&] { return count(observer.navigations, web.url("/elsewhere")) == 2; }},
  }));
  EXPECT_FALSE(web.requested("/elsewhere"));
  EXPECT_EQ(observer.navigations,
            (std::vector<std::string>{app_url("/index.html"), web.url("/hop"), web.url("/elsewhere"),
                                      web.url("/allowed-hop"), web.url("/landed"), web.url("/hop"),
                                      web.url("/elsewhere")}));
}

TEST_F(NavigationPolicyTest, AllowedMainFrameNavigationsCommit) {
  RecordingObserver observer;
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/index.html"), observer); },
       [&] { return observer.committed.size() == 1; }},
      {[&] { script(*window, "location.href = '/second.html'"); },
       [&] { return observer.committed.size() == 2; }},
      {[&] { script(*window, "location.href = 'about:blank'"); },
       [&] { return observer.committed.size() == 3; }},
      {[&] { ASSERT_TRUE(window->navigate("file:///etc/hostname").ok()); },
       [&] { return observer.committed.size() == 4; }},
  }));
  EXPECT_EQ(observer.committed, (std::vector<std::string>{app_url("/index.html"), app_url("/second.html"),
                                                          "about:blank", "file:///etc/hostname"}));
  EXPECT_EQ(observer.navigations, observer.committed);
}

// Sub-frames of every kind load by the page's own rules, with the hook refusing everything
// after the top page: a cross-origin frame, one that navigates itself, one that is
// redirected, a built-in page, data:, srcdoc, and targets no frame can show.
TEST_F(NavigationPolicyTest, SubFrameLoadsNeverReachTheHook) {
  LoopbackServer web({{"/frame", LoopbackServer::html("<script>location.href = '/frame2';</script>")},
                      {"/frame2", LoopbackServer::html("<p>frame2</p>")},
                      {"/redirected", LoopbackServer::redirect("/frame3")},
                      {"/frame3", LoopbackServer::html("<p>frame3</p>")}});
  RecordingObserver observer;
  observer.navigation = [&](const url::Url& target) { return target.href() == app_url("/frames.html"); };
  const std::vector<std::string> sources = {web.url("/frame"), web.url("/redirected"), "/second.html",
                                            "data:text/html,<p>data</p>", "mailto:a@example.com",
                                            "unknown-scheme:x"};
  std::string frames;
  for (const std::string& source : sources) frames += "<iframe src=\"" + source + "\"></iframe>";
  frames += "<iframe srcdoc=\"<p id=s>srcdoc</p>\"></iframe>";
  page("/frames.html", frames + R"(<script>
    window.onload = () => __SHELL__.core.invoke('report', {
      frames: frames.length, srcdoc: document.querySelector('iframe[srcdoc]').contentDocument.body.textContent});
  </script>)");

  ASSERT_TRUE(run_until([&] { open(app_url("/frames.html"), observer); },
                        [&] { return !observer.reports.empty() && web.requested("/frame2"); }));
  EXPECT_EQ(observer.navigations, std::vector<std::string>{app_url("/frames.html")});
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"frames": 7, "srcdoc": "srcdoc"})"));
  EXPECT_TRUE(web.requested("/frame3"));
  EXPECT_EQ(served_, (std::vector<std::string>{"/frames.html", "/second.html"}));
}

// about:blank never gets a response decision, so its proposal is asked about whichever frame
// makes it. The documents that new frames start with are made regardless of the answer, so
// such frames keep working when the hook refuses about:blank.
TEST_F(NavigationPolicyTest, AboutBlankFramesWorkWhenTheHookRefusesAboutBlank) {
  RecordingObserver observer;
  observer.navigation = [](const url::Url& target) { return target.scheme() == kScheme; };
  page("/frames.html", R"html(<script>const loads = [];</script>
    <iframe id=empty onload="loads.push(this.id)"></iframe>
    <iframe id=blank src="about:blank" onload="loads.push(this.id)"></iframe><script>
    document.getElementById('empty').contentDocument.body.textContent = 'written';
    window.onload = () => __SHELL__.core.invoke('report', {
      loads: loads.sort(), written: document.getElementById('empty').contentDocument.body.textContent});
  </script>)html");
  ASSERT_TRUE(run_until([&] { open(app_url("/frames.html"), observer); },
                        [&] { return !observer.reports.empty(); }));
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"loads": ["blank", "empty"], "written": "written"})"));
  EXPECT_THAT(observer.navigations, Contains(app_url("/frames.html")));
}

}  // namespace
}  // namespace shell::gtk::testing
