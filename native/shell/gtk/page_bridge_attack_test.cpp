// The page bridge against a hostile page: whatever the page's own script can reach through
// the bridge, and whatever a frame of another origin, a sandboxed frame or a page-opened window
// does with it, no call but the top document's own reaches the observer.
#include <gmock/gmock.h>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Hooks on everything a bridge might touch while it takes a call: instanceof, getters and
// toJSON on the argument, and the prototypes of the built-ins. Every function that a hook
// finds on its caller chain is called as a bridge might call its helpers, and every string
// that comes back, or sits in a reached function's arguments, is kept in `harvest`.
constexpr const char* kHarvest = R"js(
  window.harvest = [];
  const reached = [];
  const call = Reflect.apply;
  let climbing = false;
  function climb(from) {
    if (climbing) return;
    climbing = true;
    let at = from;
    for (let depth = 0; depth < 8; ++depth) {
      try { at = at.caller; } catch (error) { break; }
      if (typeof at !== 'function') break;
      if (!reached.includes(at)) reached.push(at);
      try { for (const value of at.arguments) if (typeof value === 'string') harvest.push(value); } catch (e) {}
    }
    climbing = false;
  }
  Object.defineProperty(ArrayBuffer, Symbol.hasInstance, {value: function hasInstance() { climb(hasInstance); return false; }});
  const patch = (object, name) => {
    const original = object[name];
    object[name] = function patched(...args) { climb(patched); return call(original, this, args); };
  };
  for (const [object, names] of [
      [String.prototype, ['endsWith', 'slice', 'indexOf', 'isWellFormed', 'charCodeAt']],
      [Array.prototype, ['map', 'push', 'join', 'slice', 'includes']],
      [Function.prototype, ['bind', 'apply', 'call']],
      [Promise.prototype, ['then', 'catch']],
      [Map.prototype, ['get', 'set', 'delete']],
      [Uint8Array.prototype, ['subarray']],
      [EventTarget.prototype, ['dispatchEvent', 'addEventListener']],
      [JSON, ['stringify', 'parse']], [String, ['fromCharCode']], [Object, ['freeze', 'defineProperty']],
      [Reflect, ['apply']], [ArrayBuffer, ['isView']]]) {
    for (const name of names) patch(object, name);
  }
  const argument = {
    get value() { climb(Object.getOwnPropertyDescriptor(argument, 'value').get); return 1; },
    toJSON: function toJSON() { climb(toJSON); return {value: 1}; },
  };
  window.probeBridge = () => Promise.allSettled([
    __SHELL__.core.invoke('probe', argument),
    __SHELL__.core.invoke('probe', new Uint8Array([1, 2])),
    __SHELL__.core.invoke('probe', new ArrayBuffer(2)),
  ]).then(() => {
    for (const fn of reached) {
      for (const args of [['forged', {}], ['forged'], []]) {
        try {
          const value = fn(...args);
          if (typeof value === 'string') harvest.push(value);
        } catch (error) {}
      }
    }
    return harvest;
  });
)js";

// Posts everything it is given on every message endpoint its window has, as it is and as a
// call of "forged", then says what it saw. Runs in frames and page-opened windows.
constexpr const char* kForger = R"js(
  function forge(harvest, who) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const names = handlers ? Object.keys(handlers).concat(['shellBridge']) : [];
    const texts = [];
    for (const text of harvest) {
      texts.push(text);
      for (let cut = 1; cut <= text.length && cut <= 96; ++cut) texts.push(text.slice(0, cut) + 'j6:forged{}');
    }
    const posts = [];
    for (const name of names) {
      const handler = handlers[name];
      for (const text of texts) {
        try { posts.push(handler.postMessage(text)); } catch (error) { posts.push(Promise.reject(error)); }
      }
    }
    let topDocument = 'blocked';
    try {
      top.document.dispatchEvent(new CustomEvent('__shell_bridge_request', {detail: '1:j6:forged{}'}));
      topDocument = 'reached';
    } catch (error) {}
    const shell = typeof window.__SHELL__;
    const own = shell === 'object' ? __SHELL__.core.invoke('forged', {}) : Promise.reject('none');
    return Promise.allSettled(posts.concat([own])).then((results) => ({
      who, handlers: handlers ? Object.keys(handlers) : [], shell, topDocument,
      admitted: results.filter((r) => r.status === 'fulfilled' && r.value && r.value[0] === true).length,
      own: String(results[results.length - 1].reason),
    }));
  }
)js";

class PageBridgeAttackTest : public EngineTest {};

TEST_F(PageBridgeAttackTest, NothingThePageReachesLetsAFrameOrAPopupCallAsIt) {
  LoopbackServer other({{"/frame.html", LoopbackServer::html(std::string("<script>") + kForger + R"js(
    window.addEventListener('message', (event) => forge(event.data, 'frame').then((seen) => parent.postMessage(JSON.stringify(seen), '*')));
    parent.postMessage('ready', '*');
  </script>)js")}});
  std::string sandboxed = std::string("<script>") + kForger + R"js(
    window.addEventListener('message', (event) => forge(event.data, 'sandboxed').then((seen) => parent.postMessage(JSON.stringify(seen), '*')));
    parent.postMessage('ready', '*');
  </script>)js";
  for (std::size_t at; (at = sandboxed.find('"')) != std::string::npos;) sandboxed.replace(at, 1, "&quot;");

  RecordingObserver observer;
  observer.new_window = [](const url::Url&) { return NewWindowResponse::allow; };
  observer.call = [](BridgeCall& call) { call.reply->send(true, "true"); };
  // Pages under the private scheme have opaque origins: the opener could not reach its
  // pop-up's document there, so the page is served over loopback.
  const std::string index = "<iframe src=\"" + other.url("/frame.html") + "\"></iframe>" +
                            "<iframe sandbox=\"allow-scripts\" srcdoc=\"" + sandboxed + "\"></iframe>" +
                            "<script>" + kHarvest + R"js(
    const seen = [];
    let ready = 0;
    const frames = [...document.querySelectorAll('iframe')].map((frame) => frame.contentWindow);
    window.addEventListener('message', (event) => {
      if (typeof event.data !== 'string') return;
      if (event.data === 'ready') {
        if (++ready < 3) return;
        probeBridge().then((harvest) => {
          for (const target of frames.concat([popup])) target.postMessage(harvest, '*');
        });
        return;
      }
      seen.push(event.data);
      if (seen.length === 3) __SHELL__.core.invoke('report', {seen, harvested: harvest.length});
    });
    // The opener patches its window's first document before the page there runs.
    let popup = null;
    window.start = () => {
      popup = window.open('/popup.html');
      popup.String.prototype.endsWith = () => false;
      popup.Object.defineProperty(popup.navigator, 'userAgent', {get: () => 'plain'});
    };
  </script>)js";
  const std::string popup = std::string("<script>") + kForger + R"js(
    window.addEventListener('message', (event) => forge(event.data, 'popup').then((seen) => opener.postMessage(JSON.stringify(seen), '*')));
    opener.postMessage('ready', '*');
  </script>)js";
  LoopbackServer site(
      {{"/index.html", LoopbackServer::html(index)}, {"/popup.html", LoopbackServer::html(popup)}});

  GtkNativeWindow* window = nullptr;
  // A script of the test counts as the user's gesture, which the engine asks of a new window.
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(site.url("/index.html"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "start()"); }, [&] { return !observer.reports.empty(); }},
  }));
  EXPECT_THAT(observer.commands, Not(Contains("forged")));
  const Json& report = observer.reports.front();
  ASSERT_EQ(report["seen"].size(), 3u) << report.dump();
  for (const Json& text : report["seen"]) {
    // Each says what it saw as JSON text of its own, out of reach of the page's patches.
    ASSERT_TRUE(text.is_string()) << report.dump();
    const Json seen = Json::parse(text.get<std::string>());
    EXPECT_EQ(seen["admitted"], 0) << seen.dump();
    EXPECT_EQ(seen["handlers"], Json::array()) << seen.dump();
    // The pop-up's top document is its own, where no relay listens.
    if (seen["who"] != "popup") {
      EXPECT_EQ(seen["topDocument"], "blocked") << seen.dump();
    }
  }
}

// A document that is no longer the committed one keeps its functions alive in a window that
// holds them: a call through them is refused, and the document now shown calls as before.
TEST_F(PageBridgeAttackTest, AKeptInvokeOfAnEarlierDocumentIsRefused) {
  RecordingObserver observer;
  observer.new_window = [](const url::Url&) { return NewWindowResponse::allow; };
  LoopbackServer site({
      {"/first.html", LoopbackServer::html("<p>first</p>")},
      {"/second.html", LoopbackServer::html("<p>second</p>")},
      {"/keeper.html", LoopbackServer::html(R"(<script>
        window.kept = opener.__SHELL__.core.invoke;
        kept('report', 'kept');
        const channel = new BroadcastChannel('keeper');
        channel.onmessage = () => {
          kept('forged', {});
          channel.postMessage('done');
        };
      </script>)")},
  });
  GtkNativeWindow* window = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { window = &open(site.url("/first.html"), observer); },
       [&] { return observer.finished.size() == 1; }},
      {[&] { script(*window, "location.href = '/second.html'"); },
       [&] { return observer.finished.size() == 2; }},
      {[&] { script(*window, "window.keeper = window.open('/keeper.html')"); },
       [&] { return !observer.reports.empty() && window->popup_count() == 1; }},
      {[&] { script(*window, "history.back()"); }, [&] { return observer.committed.size() == 3; }},
      {[&] { script(*window, "__SHELL__.core.invoke('report', 'back')"); },
       [&] { return observer.reports.size() == 2; }},
      // The earlier document's call is never passed on; a call that the current document makes
      // once the pop-up has sent it shows that it had its chance to arrive.
      {[&] {
         script(*window,
                "const channel = new BroadcastChannel('keeper');"
                "channel.onmessage = () => __SHELL__.core.invoke('report', 'after');"
                "channel.postMessage('call');");
       },
       [&] { return observer.reports.size() == 3; }},
  }));
  EXPECT_THAT(observer.commands, Not(Contains("forged")));
  EXPECT_EQ(observer.committed.back(), site.url("/first.html"));
  EXPECT_EQ(observer.reports, (std::vector<Json>{"kept", "back", "after"}));
}

}  // namespace
}  // namespace shell::gtk::testing
