#include <gmock/gmock.h>

#include <thread>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

// Reports every outcome of `calls` (an array of promises) as {ok, value, type} in order.
constexpr const char* kReportSettled = R"js(
  function settle(calls) {
    return Promise.allSettled(calls).then((results) => __SHELL__.core.invoke('report', results.map(
      (r) => r.status === 'fulfilled' ? {ok: true, value: r.value} : {ok: false, value: r.reason, type: typeof r.reason})));
  }
)js";

class PageBridgeTest : public EngineTest {};

TEST_F(PageBridgeTest, CallsCarryJsonAndBytesAndSettleWithValuesOrStrings) {
  Bytes received;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    if (call.command == "bytes" && std::holds_alternative<Bytes>(call.payload)) {
      received = std::get<Bytes>(call.payload);
      call.reply->send(true, std::to_string(received.size()));
    } else if (call.command == "echo") {
      call.reply->send(true, std::get<Json>(call.payload).dump());
    } else {
      call.reply->send(false, R"("nope")");
    }
  };
  page("/index.html", std::string("<script>") + kReportSettled + R"js(
    const view = new Uint8Array([9, 1, 2, 255, 9]).subarray(1, 4);
    settle([
      __SHELL__.core.invoke('echo', {a: 1, list: [true, 'x', null], big: 9007199254740991}),
      __SHELL__.core.invoke('echo'),
      __SHELL__.core.invoke('bytes', view),
      __SHELL__.core.invoke('bytes', new Uint8Array([7, 7]).buffer),
      __SHELL__.core.invoke('fail', {}),
    ]);
  </script>)js");

  ASSERT_TRUE(run_until([&] { open(app_url("/index.html"), observer); },
                        [&] { return !observer.reports.empty(); }));

  Json expected = Json::parse(R"([
    {"ok": true, "value": {"a": 1, "list": [true, "x", null], "big": 9007199254740991}},
    {"ok": true, "value": null},
    {"ok": true, "value": 3},
    {"ok": true, "value": 2},
    {"ok": false, "value": "nope", "type": "string"}
  ])");
  EXPECT_EQ(observer.reports.front(), expected);
  EXPECT_EQ(received, (Bytes{7, 7}));
}

class PageScriptsTest : public EngineTest {
 protected:
  PageScriptsTest() {
    page_scripts_ = {"window.order = ['one:' + typeof __SHELL__.core.invoke]; __SHELL__.extra = {};",
                     "window.order.push('two');"};
  }
};

TEST_F(PageScriptsTest, FollowTheBridgeInTheTopFrameOnly) {
  RecordingObserver observer;
  page("/index.html", R"(<iframe src="/child.html"></iframe><script>
    window.addEventListener('message', (event) => __SHELL__.core.invoke('report', {
      order: window.order, extra: typeof __SHELL__.extra, child: event.data}));
  </script>)");
  page("/child.html", "<script>parent.postMessage([typeof window.__SHELL__, typeof window.order], '*');</script>");

  ASSERT_TRUE(run_until([&] { open(app_url("/index.html"), observer); },
                        [&] { return !observer.reports.empty(); }));
  EXPECT_EQ(observer.reports.front(),
            Json::parse(R"({"order": ["one:function", "two"], "extra": "object",
                            "child": ["undefined", "undefined"]})"));
}

// Frames that are not the top frame's own bridge: a cross-origin frame and a sandboxed one.
// Both can reach the engine's message endpoint but not the secret, so each of their calls is
// refused by the backend and none reaches the observer.
TEST_F(PageBridgeTest, FramesWithoutTheSecretAreRefusedBeforeTheObserver) {
  const std::string probe = R"js(
    const handler = window.webkit && window.webkit.messageHandlers.shellBridge;
    Promise.allSettled([
      handler.postMessage('0'.repeat(64) + 'j6:report{"from":"frame"}'),
      handler.postMessage({s: '0'.repeat(64), c: 'report', j: '{}'}),
      handler.postMessage('j6:report{}'),
    ]).then((results) => parent.postMessage({
      shell: typeof window.__SHELL__,
      parentShell: (() => { try { return typeof parent.__SHELL__.core; } catch (e) { return 'blocked'; } })(),
      results: results.map((r) => r.status === 'fulfilled' ? r.value : String(r.reason)),
    }, '*'));
  )js";
  LoopbackServer other({{"/frame.html", LoopbackServer::html("<script>" + probe + "</script>")}});
  RecordingObserver observer;
  std::string sandboxed = "<script>" + probe + "</script>";
  for (std::size_t at; (at = sandboxed.find('"')) != std::string::npos;) sandboxed.replace(at, 1, "&quot;");
  page("/index.html", "<iframe src=\"" + other.url("/frame.html") + "\"></iframe>" +
                          "<iframe sandbox=\"allow-scripts\" srcdoc=\"" + sandboxed + "\"></iframe>" + R"(
    <script>
      const seen = [];
      window.addEventListener('message', (event) => {
        seen.push(event.data);
        if (seen.length === 2) __SHELL__.core.invoke('report', seen);
      });
    </script>)");

  ASSERT_TRUE(run_until([&] { open(app_url("/index.html"), observer); },
                        [&] { return !observer.reports.empty(); }));
  EXPECT_EQ(observer.commands, std::vector<std::string>{"report"});
  ASSERT_EQ(observer.reports.front().size(), 2u);
  for (const Json& frame : observer.reports.front()) {
    EXPECT_EQ(frame["shell"], "undefined");
    EXPECT_EQ(frame["parentShell"], "blocked");
    EXPECT_EQ(frame["results"], Json::parse(R"([[false, "command refused"], [false, "command refused"],
                                                [false, "command refused"]])"))
        << frame.dump();
  }
}

// The sink may be answered from a worker after the page is gone, or dropped without an
// answer: nothing crashes, and each promise settles once.
TEST_F(PageBridgeTest, RepliesOutliveTheirWebViewAndDroppedSinksStillSettle) {
  std::vector<std::unique_ptr<ReplySink>> held;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) { held.push_back(std::move(call.reply)); };
  page("/index.html", std::string("<script>") + kReportSettled + R"js(
    settle([__SHELL__.core.invoke('dropped')]);
    __SHELL__.core.invoke('answered-twice').then((v) => __SHELL__.core.invoke('report', {twice: v}));
    __SHELL__.core.invoke('held');
  </script>)js");

  bool late_reply_handled = false;
  ASSERT_TRUE(run_steps({
      {[&] { open(app_url("/index.html"), observer); }, [&] { return held.size() == 3; }},
      {[&] {
         held[0].reset();
         held[1]->send(true, "1");
         held[1]->send(true, "2");
       },
       [&] { return observer.reports.size() == 2; }},
      {[&] {
         windows_.clear();
         std::thread([&] { held[2]->send(true, "\"late\""); }).join();
         // Posted after the reply's hop, so it runs once the hop has answered the dead view.
         backend_->post([&] { late_reply_handled = true; });
       },
       [&] { return late_reply_handled; }},
  }));
  EXPECT_THAT(observer.reports,
              ::testing::UnorderedElementsAre(
                  Json::parse(R"([{"ok": false, "value": "the call was dropped unanswered", "type": "string"}])"),
                  Json::parse(R"({"twice": 1})")));
}

TEST_F(PageBridgeTest, AReplySentFromAWorkerResolvesOnTheMainThread) {
  std::thread worker;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    worker = std::thread([sink = std::move(call.reply)] { sink->send(true, R"({"from": "worker"})"); });
  };
  page("/index.html", R"(<script>
    __SHELL__.core.invoke('later').then((v) => __SHELL__.core.invoke('report', v));
  </script>)");
  ASSERT_TRUE(run_until([&] { open(app_url("/index.html"), observer); },
                        [&] { return !observer.reports.empty(); }));
  worker.join();
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"from": "worker"})"));
}

}  // namespace
}  // namespace shell::gtk::testing
