/*
 * Tests of the page bridge against a live engine. Each test serves pages from the fixture's
 * private scheme or a loopback server and opens them with a RecordingObserver, whose `call`
 * handler answers bridge calls through their reply sinks. The loop then runs until the page sends
 * a 'report' command, which the observer records in `reports` and never passes to `call`. Pages
 * that use `settle` gather every call's outcome, resolved or rejected, into one report in call
 * order. The tests cover payload encoding, how replies settle, injected page scripts, frames, and
 * replies sent from other threads.
 */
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

// Traced: `subarray(1, 4)` of [9, 1, 2, 255, 9] is the three bytes [1, 2, 255], so that call
// resolves with 3. The ArrayBuffer call comes last, so `received` ends as {7, 7}. 'echo' with no
// argument arrives as JSON null and comes back as null. 2^53-1 survives the round trip. 'fail' is
// rejected with the string "nope".
TEST_F(PageBridgeTest, CallsCarryJsonAndBytesAndSettleWithValuesOrStrings) {
  Bytes received;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    // Byte arrays and buffers arrive as Bytes rather than Json; a view carries only its own window
    // of the buffer, not the whole buffer.
    if (call.command == "bytes" && std::holds_alternative<Bytes>(call.payload)) {
      received = std::get<Bytes>(call.payload);
      call.reply->send(true, std::to_string(received.size()));
    } else if (call.command == "echo") {
      // Every 'echo' call here carries JSON, so std::get cannot meet Bytes.
      call.reply->send(true, std::get<Json>(call.payload).dump());
    } else {
      // A false reply whose JSON is a string rejects the page's promise with that string as the
      // reason.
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

  // Opens the page, then spins the loop until the first report arrives.
  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));

  Json expected = Json::parse(R"([
    {"ok": true, "value": {"a": 1, "list": [true, "x", null], "big": 9007199254740991}},
    {"ok": true, "value": null},
    {"ok": true, "value": 3},
    {"ok": true, "value": 2},
    {"ok": false, "value": "nope", "type": "string"}
  ])");
  EXPECT_EQ(observer.reports.front(), expected);
  // Each 'bytes' call overwrites `received`, so this checks the last call: the bare ArrayBuffer.
  EXPECT_EQ(received, (Bytes{7, 7}));
}

// The page scripts run after the bridge in list order. The first sees `invoke` already a function
// and adds `extra` to `__SHELL__`; the second pushes onto the array the first made.
class PageScriptsTest : public EngineTest {
 protected:
  PageScriptsTest() {
    page_scripts_ = {"window.order = ['one:' + typeof __SHELL__.core.invoke]; __SHELL__.extra = {};",
                     "window.order.push('two');"};
  }
};

// The top frame reports its own order and `extra`. The child frame posts what it saw, and the test
// expects neither the bridge nor the page scripts there.
TEST_F(PageScriptsTest, FollowTheBridgeInTheTopFrameOnly) {
  RecordingObserver observer;
  page("/index.html", R"(<iframe src="/child.html"></iframe><script>
    window.addEventListener('message', (event) => __SHELL__.core.invoke('report', {
      order: window.order, extra: typeof __SHELL__.extra, child: event.data}));
  </script>)");
  page("/child.html",
       "<script>parent.postMessage([typeof window.__SHELL__, typeof window.order], '*');</script>");

  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"order": ["one:function", "two"], "extra": "object",
                            "child": ["undefined", "undefined"]})"));
}

// Names as the page writes them, and bytes of every value, reach the observer exactly.
TEST_F(PageBridgeTest, CommandsAndBytesArriveExactly) {
  // Lone-surrogate calls never reach the observer, so `calls` holds only five entries while the
  // page settles seven.
  std::vector<std::pair<std::string, Payload>> calls;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    calls.emplace_back(call.command, call.payload);
    call.reply->send(true, "true");
  };
  page("/index.html", std::string("<script>") + kReportSettled + R"js(
    const every = new Uint8Array(256).map((_, i) => i);
    settle([
      __SHELL__.core.invoke('\u00e91', 2),
      __SHELL__.core.invoke('\u{1d11e}x', '\u{1F600}'),
      __SHELL__.core.invoke('a\0b', 'c\0d'),
      __SHELL__.core.invoke('bytes', every),
      __SHELL__.core.invoke('bytes', new Uint8Array([0, 0, 7, 0])),
      __SHELL__.core.invoke('\ud800x', 1),
      __SHELL__.core.invoke('lone', '\udc00'),
    ]);
  </script>)js");

  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  Bytes every;
  // 0 through 255, matching the page's `every`.
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<std::uint8_t>(byte));
  // Astral characters arrive as four-byte UTF-8. Names and strings containing NUL use length-3
  // constructors, because a plain literal would stop at the NUL.
  std::vector<std::pair<std::string, Payload>> expected = {
      {"é1", Json(2)},
      {"\xf0\x9d\x84\x9ex", Json("\xf0\x9f\x98\x80")},
      {std::string("a\0b", 3), Json(std::string("c\0d", 3))},
      {"bytes", every},
      {"bytes", Bytes{0, 0, 7, 0}},
  };
  EXPECT_EQ(calls, expected);
  const Json& results = observer.reports.front();
  ASSERT_EQ(results.size(), 7u);
  // The first five resolve with the reply "true".
  for (int at = 0; at < 5; ++at) EXPECT_EQ(results[at]["ok"], true) << at;
  // A lone surrogate is no Unicode text: such a call is refused with a message that says so.
  for (int at : {5, 6}) {
    EXPECT_EQ(results[at]["ok"], false) << at;
    EXPECT_EQ(results[at]["type"], "string") << at;
    EXPECT_NE(results[at]["value"].get<std::string>().find("lone surrogate"), std::string::npos) << at;
  }
}

// Long byte arrays leave the JSON text on their way; every argument still arrives as the value
// that JSON.stringify writes of it, and the stub reads no element twice to get there.
TEST_F(PageBridgeTest, ArgumentsWithLongByteArraysArriveAsJsonStringifyWritesThem) {
  // `differing` keeps the first 200 characters of each mismatching case's expected text, to keep
  // failure output readable.
  std::vector<std::string> differing;
  int checked = 0;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    const Json& payload = std::get<Json>(call.payload);
    ++checked;
    // The argument, passed through plain_json, must equal the parse of JSON.stringify's own text
    // for the same value. This covers holes, -0, boxed values, toJSON and proxies, which break a
    // plain byte array.
    if (plain_json(payload["argument"]) != Json::parse(payload["expected"].get<std::string>()))
      differing.push_back(payload["expected"].get<std::string>().substr(0, 200));
    call.reply->send(true, "true");
  };
  page("/index.html", R"js(<script>
    const ones = (length, value = 1) => Array(length).fill(value);
    const chunk = Array.from({length: 70000}, (_, i) => (i * 131 + 7) & 255);
    const strange = new String('a');
    strange.toString = () => '\u00003';
    let reads = 0;
    const cases = [
      () => ({id: '1', offset: 65536, bytes: chunk}),
      () => [ones(16, 255), ones(15), {deep: {er: [ones(20, 0), chunk.slice(0, 0x8000)]}}, [ones(17)]],
      () => ({last: [...ones(20), 256], fraction: [...ones(20), 1.5], negative: [...ones(20), -1],
              text: [...ones(20), '1'], boxed: [...ones(20), new Number(1)], holes: [...ones(20), , 2],
              sparse: Array(20), zeros: ones(20, -0), proxy: new Proxy(ones(20, 2), {})}),
      () => ({strings: ['\0', '\0\0x', '\u00000', '\0y', new String('\u00001'), strange], bytes: ones(16, 7)}),
      () => ['\u00000', new String('\0\0'), 'plain'],
      () => ({toJSON: () => ones(32, 9)}),
      () => {
        const counted = ones(20, 3);
        Object.defineProperty(counted, 4, {get: () => (++reads, 3), enumerable: true});
        return {counted};
      },
    ];
    const rejection = (make) => {
      try {
        JSON.stringify(make());
        return 'none';
      } catch (error) {
        return String(error.message);
      }
    };
    const refused = [
      () => { const cyclic = ones(20); cyclic.push(cyclic); return cyclic; },
      () => [...ones(20), 1n],
    ];
    (async () => {
      for (const make of cases) {
        const expected = JSON.stringify(make());
        reads = 0;
        await __SHELL__.core.invoke('check', {argument: make(), expected});
      }
      const rejections = [];
      for (const make of refused) {
        const message = await __SHELL__.core.invoke('check', make()).then(() => 'none', (error) => error);
        rejections.push(message === rejection(make) && message !== 'none');
      }
      __SHELL__.core.invoke('report', {reads, rejections});
    })();
  </script>)js");

  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  // Seven checks: the two refused values never reach the observer. They are rejected in the page
  // with the message JSON.stringify would throw.
  EXPECT_EQ(checked, 7);
  EXPECT_THAT(differing, ::testing::IsEmpty());
  // `reads` is reset before each call and only the last case has the counting getter, so 1 means
  // the stub read that element once while encoding.
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"reads": 1, "rejections": [true, true]})"));
}

// A frame of the page's own origin may call through the top frame's bridge, as the page
// itself could; its calls are the page's. (Pages under the private scheme have opaque
// origins, so the site is served over loopback.)
TEST_F(PageBridgeTest, AFrameOfThePagesOwnOriginCallsThroughTheTopFrame) {
  // The child has no `__SHELL__` of its own and calls through its parent's. No `call` handler is
  // set, and the test expects 'echo' to come back with the argument it was sent.
  LoopbackServer site({
      {"/index.html", LoopbackServer::html(R"(<iframe src="/child.html"></iframe>)")},
      {"/child.html", LoopbackServer::html(R"(<script>
        parent.__SHELL__.core.invoke('echo', {from: 'child'})
          .then((value) => parent.__SHELL__.core.invoke('report', {shell: typeof window.__SHELL__, value}));
      </script>)")},
  });
  RecordingObserver observer;
  ASSERT_TRUE(
      run_until([&] { open(site.url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  // Both calls are recorded as the page's, in order.
  EXPECT_EQ(observer.commands, (std::vector<std::string>{"echo", "report"}));
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"shell": "undefined", "value": {"from": "child"}})"));
}

// The sink may be answered from a worker after the page is gone, or dropped without an
// answer: nothing crashes, and each promise settles once.
TEST_F(PageBridgeTest, RepliesOutliveTheirWebViewAndDroppedSinksStillSettle) {
  // The handler keeps every sink unanswered. The three calls are 'dropped', 'answered-twice' and
  // 'held'; 'report' is not passed to the handler.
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
         // Destroying an unanswered sink rejects its promise with "the call was dropped
         // unanswered".
         held[0].reset();
         held[1]->send(true, "1");
         // Only the first answer counts, so the report reads {twice: 1}.
         held[1]->send(true, "2");
       },
       [&] { return observer.reports.size() == 2; }},
      {[&] {
         // Clearing the windows destroys the web view before the last sink answers from another
         // thread.
         windows_.clear();
         std::thread([&] { held[2]->send(true, "\"late\""); }).join();
         // Posted after the reply's hop, so it runs once the hop has answered the dead view.
         backend_->post([&] { late_reply_handled = true; });
       },
       [&] { return late_reply_handled; }},
  }));
  // The two reports come from separate promise chains, so their order is not fixed.
  EXPECT_THAT(
      observer.reports,
      ::testing::UnorderedElementsAre(
          Json::parse(R"([{"ok": false, "value": "the call was dropped unanswered", "type": "string"}])"),
          Json::parse(R"({"twice": 1})")));
}

TEST_F(PageBridgeTest, AReplySentFromAWorkerResolvesOnTheMainThread) {
  std::thread worker;
  RecordingObserver observer;
  observer.call = [&](BridgeCall& call) {
    // The sink moves into the worker, which answers while the main loop is running.
    worker = std::thread([sink = std::move(call.reply)] { sink->send(true, R"({"from": "worker"})"); });
  };
  page("/index.html", R"(<script>
    __SHELL__.core.invoke('later').then((v) => __SHELL__.core.invoke('report', v));
  </script>)");
  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  // Joined before `worker` is destroyed, since destroying a joinable std::thread terminates.
  worker.join();
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"from": "worker"})"));
}

}  // namespace
}  // namespace shell::gtk::testing
