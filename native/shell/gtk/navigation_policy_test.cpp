#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

using ::testing::Contains;
using ::testing::Each;

// The system's link handler as the desktop knows it, replaced by one that notes each URI in a
// file: a desktop entry and mimeapps.list in the private XDG folders of the test's display.
class HandOverLog {
 public:
  HandOverLog() {
    namespace fs = std::filesystem;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (!data_home || !config_home) return;
    fs::create_directories(fs::path(data_home) / "applications");
    log_ = fs::path(data_home) / "handed-over.log";
    fs::remove(log_);
    fs::path recorder = fs::path(data_home) / "record-uri";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$2\" >> \"$1\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    std::ofstream(fs::path(data_home) / "applications" / "test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder << " " << log_
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    fs::create_directories(config_home);
    std::ofstream(fs::path(config_home) / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=test-opener.desktop\n"
        << "x-scheme-handler/https=test-opener.desktop\n";
  }
  bool usable() const { return !log_.empty(); }
  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path log_;
};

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
      {"mailto:someone@example.com?subject=hi", "mailto:someone@example.com?subject=hi"},
      {"tel:+123", "tel:+123"},
      {"unknown-scheme:thing", "unknown-scheme:thing"},
      {"data:text/html,<p>data</p>", "data:text/html,<p>data</p>"},
  };
  std::vector<Step> steps = {
      {[&] { open(app_url("/index.html"), observer); }, [&] { return !observer.finished.empty(); }}};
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
  EXPECT_FALSE(web.requested("/page"));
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
      {[&] { window = &open(app_url("/index.html"), observer); }, [&] { return !observer.finished.empty(); }},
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
  // about:blank never reaches the hook: it cannot be told from a frame's.
  EXPECT_EQ(observer.navigations, (std::vector<std::string>{app_url("/index.html"), app_url("/second.html"),
                                                            "file:///etc/hostname"}));
}

// Sub-frames of every kind load by the page's own rules, with the hook refusing everything
// after the top page and handing web links to the system: a cross-origin frame, one that
// navigates itself, one that is redirected, a built-in page, data:, srcdoc, and targets no
// frame can show. The hook may hear of a frame's web target before anyone knows it is a
// frame's, but nothing it hands over for one reaches the system.
TEST_F(NavigationPolicyTest, SubFrameLoadsFollowThePageAndHandNothingOver) {
  HandOverLog handed;
  ASSERT_TRUE(handed.usable());
  LoopbackServer web({{"/frame", LoopbackServer::html("<script>location.href = '/frame2';</script>")},
                      {"/frame2", LoopbackServer::html("<p>frame2</p>")},
                      {"/redirected", LoopbackServer::redirect("/frame3")},
                      {"/frame3", LoopbackServer::html("<p>frame3</p>")}});
  RecordingObserver observer;
  observer.navigation = [&](const url::Url& target) {
    if (target.href() == app_url("/frames.html")) return true;
    if (target.scheme() == "http") (void)backend_->open_uri(target.href());
    return false;
  };
  const std::vector<std::string> sources = {web.url("/frame"),      web.url("/redirected"),
                                            "/second.html",         "data:text/html,<p>data</p>",
                                            "mailto:a@example.com", "unknown-scheme:x"};
  std::string frames;
  for (const std::string& source : sources) frames += "<iframe src=\"" + source + "\"></iframe>";
  frames += "<iframe srcdoc=\"<p id=s>srcdoc</p>\"></iframe>";
  page("/frames.html", frames + R"(<script>
    window.onload = () => __SHELL__.core.invoke('report', {
      frames: frames.length, srcdoc: document.querySelector('iframe[srcdoc]').contentDocument.body.textContent});
  </script>)");

  GtkNativeWindow* window = nullptr;
  // The main frame's own refused link, handed over last, bounds the wait for anything wrongly
  // handed over before it.
  std::string last = web.url("/last");
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(app_url("/frames.html"), observer); },
       [&] { return !observer.reports.empty() && web.requested("/frame3"); }},
      {[&] { script(*window, "location.href = " + Json(last).dump()); },
       [&] { return !handed.opened().empty(); }},
  }));
  EXPECT_EQ(handed.opened(), std::vector<std::string>{last});
  EXPECT_FALSE(web.requested("/last"));
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"frames": 7, "srcdoc": "srcdoc"})"));
  EXPECT_TRUE(web.requested("/frame3"));
  EXPECT_EQ(served_, (std::vector<std::string>{"/frames.html", "/second.html"}));
}

// about:blank sends nothing and gets no response decision: nothing tells a frame's from the
// main frame's, so it never reaches the hook, and frames that start empty, load it, or
// navigate themselves to it work while the hook refuses it.
TEST_F(NavigationPolicyTest, AboutBlankFramesWorkWhenTheHookRefusesAboutBlank) {
  RecordingObserver observer;
  observer.navigation = [](const url::Url& target) { return target.scheme() == kScheme; };
  page("/frames.html", R"html(<script>const loads = [];</script>
    <iframe id=empty onload="loads.push(this.id)"></iframe>
    <iframe id=blank src="about:blank" onload="loads.push(this.id)"></iframe>
    <iframe id=self src="/self-blank.html" onload="if (this.contentWindow.location.href === 'about:blank')
      __SHELL__.core.invoke('report', 'frame went to about:blank')"></iframe><script>
    document.getElementById('empty').contentDocument.body.textContent = 'written';
    window.onload = () => __SHELL__.core.invoke('report', {
      loads: loads.sort(), written: document.getElementById('empty').contentDocument.body.textContent});
  </script>)html");
  page("/self-blank.html",
       "<script>if (location.protocol !== 'about:') location.href = 'about:blank';</script>");
  ASSERT_TRUE(run_until([&] { open(app_url("/frames.html"), observer); },
                        [&] { return observer.reports.size() == 2; }));
  EXPECT_THAT(observer.reports, ::testing::UnorderedElementsAre(
                                    Json::parse(R"({"loads": ["blank", "empty"], "written": "written"})"),
                                    Json("frame went to about:blank")));
  EXPECT_THAT(observer.navigations, Contains(app_url("/frames.html")));
}

// Every kind of refused main-frame navigation that a hostile page can start: nothing reaches
// the refused host, the page never reports a new load, and the link is handed to the system at
// once, also when its server would never answer.
TEST_F(NavigationPolicyTest, ARefusedMainFrameNavigationSendsNothingAndIsHandedOverAtOnce) {
  HandOverLog handed;
  ASSERT_TRUE(handed.usable());
  LoopbackServer outside({{"/link", LoopbackServer::html("x")},
                          {"/post", LoopbackServer::html("x")},
                          {"/refresh", LoopbackServer::html("x")},
                          {"/top", LoopbackServer::html("x")},
                          {"/cred", LoopbackServer::html("x")}});
  SilentServer silent;
  LoopbackServer frames({{"/frame", LoopbackServer::html("<script>top.location.href = '" +
                                                         outside.url("/top") + "';</script>")}});
  std::string refresh = "<meta http-equiv=refresh content=\"0;url=" + outside.url("/refresh") + "\">";
  std::string form =
      "<form id=f method=post action=\"" + outside.url("/post") + "\"><input name=secret value=1></form>";
  LoopbackServer home(
      {{"/index.html", LoopbackServer::html("<p>home</p>" + form)},
       {"/refresh.html", LoopbackServer::html(refresh)},
       {"/framed.html", LoopbackServer::html("<iframe src=\"" + frames.url("/frame") + "\"></iframe>")}});
  RecordingObserver observer;
  observer.navigation = [&](const url::Url& target) {
    if (target.origin().serialize() == home.origin()) return true;
    if (target.username().empty() && target.password().empty()) (void)backend_->open_uri(target.href());
    return false;
  };
  GtkNativeWindow* window = nullptr;
  auto opened = [&](const std::string& uri) {
    auto list = handed.opened();
    return std::find(list.begin(), list.end(), uri) != list.end();
  };
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(home.url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "location.href = " + Json(outside.url("/link")).dump()); },
       [&] { return opened(outside.url("/link")); }},
      {[&] { script(*window, "document.getElementById('f').submit()"); },
       [&] { return opened(outside.url("/post")); }},
      {[&] { script(*window, "location.href = " + Json(silent.url("/hang")).dump()); },
       [&] { return opened(silent.url("/hang")); }},
      {[&] { script(*window, "location.href = 'http://user:pw@" + outside.url("/cred").substr(7) + "'"); },
       [&] { return observer.navigations.size() == 5; }},
      {[&] { ASSERT_TRUE(window->navigate(home.url("/refresh.html")).ok()); },
       [&] { return opened(outside.url("/refresh")); }},
      {[&] { ASSERT_TRUE(window->navigate(home.url("/framed.html")).ok()); },
       [&] { return opened(outside.url("/top")) && frames.requested("/frame"); }},
  }));
  EXPECT_TRUE(outside.requests().empty());
  EXPECT_EQ(silent.connections(), 0u);
  EXPECT_EQ(handed.opened(),
            (std::vector<std::string>{outside.url("/link"), outside.url("/post"), silent.url("/hang"),
                                      outside.url("/refresh"), outside.url("/top")}));
  EXPECT_EQ(observer.started, (std::vector<std::string>{home.url("/index.html"), home.url("/refresh.html"),
                                                        home.url("/framed.html")}));
  EXPECT_EQ(observer.committed, observer.started);
}

}  // namespace
}  // namespace shell::gtk::testing
