/*
 * Tests the private scheme through real web views. Each test fills the fixture's pages with paths,
 * types and bodies, and opens windows on app URLs. It then spins the loop with run_until until a
 * RecordingObserver holds the reports the pages send over the bridge. served_ lists each path the
 * handler answered, so a test can count requests as well as check what the page saw.
 */
#include <gmock/gmock.h>

#include "engine_test_fixture.hpp"

namespace shell::gtk::testing {
namespace {

using ::testing::UnorderedElementsAre;

constexpr const char* kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

class SchemeHandlerTest : public EngineTest {};

// The page's own script reports each violation as it happens and, after trying an <object>,
// a <base> and a fetch of its own origin, what still worked; the bridge has to get through.
TEST_F(SchemeHandlerTest, ThePolicyHeaderBindsThePageButNotTheBridge) {
  RecordingObserver observer;
  // Only /csp.html carries the policy; /framer.html is served without one so that it can frame the
  // page.
  page("/csp.html", "<script src=\"/csp.js\"></script>", kPolicy);
  file("/data.txt", "text/plain", "data");
  file("/csp.js", "text/javascript", R"js(
    if (window !== top) {
      parent.postMessage('framed page ran', '*');
    } else {
      document.addEventListener('securitypolicyviolation',
          (event) => __SHELL__.core.invoke('report', {violation: event.effectiveDirective}));
      window.addEventListener('load', async () => {
        const object = document.createElement('object');
        object.data = '/data.txt';
        object.type = 'text/plain';
        document.body.appendChild(object);
        const base = document.createElement('base');
        base.href = 'http://127.0.0.1:9/';
        document.head.appendChild(base);
        let fetched;
        try { await fetch('/data.txt'); fetched = 'loaded'; } catch (error) { fetched = 'refused'; }
        const echoed = await __SHELL__.core.invoke('echo', 'through');
        __SHELL__.core.invoke('report', {base: document.baseURI, fetched, echoed});
      });
    }
  )js");
  page("/framer.html",
       R"html(<iframe src="/csp.html" onload="__SHELL__.core.invoke('report', {framed: seen})"></iframe>
    <script>const seen = []; window.addEventListener('message', (event) => seen.push(event.data));</script>)html");

  // Five reports are expected: three violations, the load handler's summary and the framer's list
  // of messages, with both windows opened in one step.
  ASSERT_TRUE(run_until(
      [&] {
        open(app_url("/csp.html"), observer);
        open(app_url("/framer.html"), observer);
      },
      [&] { return observer.reports.size() == 5; }));
  // The framed copy posts nothing, because frame-ancestors 'none' keeps it from running, so the
  // framer's list stays empty. base-uri 'none' leaves document.baseURI at the page's own URL.
  EXPECT_THAT(
      observer.reports,
      UnorderedElementsAre(
          Json::parse(R"({"violation": "object-src"})"), Json::parse(R"({"violation": "base-uri"})"),
          Json::parse(R"({"violation": "connect-src"})"),
          Json::parse(R"({"base": "app://localhost/csp.html", "fetched": "refused", "echoed": "through"})"),
          Json::parse(R"({"framed": []})")));
  // Two requests for /csp.html, one per window, show that the framed copy was still requested and
  // served; the header, not the handler, kept it from running.
  EXPECT_EQ(std::count(served_.begin(), served_.end(), "/csp.html"), 2);
}

TEST_F(SchemeHandlerTest, ResponsesKeepTheirStatus) {
  RecordingObserver observer;
  file("/ok.js", "text/javascript", "window.ran = true;");
  // Set straight in pages_ so the body comes with a 410 status: the script must not run though its
  // body is valid, and it fires onerror just as /missing.js does, which no entry answers.
  pages_["/gone.js"] = FileResponse{410, "text/javascript", Bytes{'1'}, std::nullopt};
  page("/index.html", R"html(<script>const loaded = {};</script>
    <script src="/ok.js" onload="loaded.ok = window.ran"></script>
    <script src="/gone.js" onerror="loaded.gone = 'error'"></script>
    <script src="/missing.js" onerror="loaded.missing = 'error'"></script>
    <script>window.onload = () => __SHELL__.core.invoke('report', loaded);</script>)html");
  ASSERT_TRUE(
      run_until([&] { open(app_url("/index.html"), observer); }, [&] { return !observer.reports.empty(); }));
  EXPECT_EQ(observer.reports.front(), Json::parse(R"({"ok": true, "gone": "error", "missing": "error"})"));
}

// A web view that some other code makes on the backend's web context gets nothing.
TEST_F(SchemeHandlerTest, ServesOnlyTheBackendsOwnWebViews) {
  RecordingObserver observer;
  page("/index.html", "<p>index</p>");
  WebKitWebView* foreign = nullptr;
  std::string failure;
  // Waits for both the foreign view's failure and the backend window's finished load, so served_
  // is complete when it is compared.
  ASSERT_TRUE(run_until(
      [&] {
        GtkNativeWindow& window = open(app_url("/index.html"), observer);
        // g_object_ref_sink takes the floating reference, so the view lives until the unref after
        // the loop; it shares the backend's web context but was not made by the backend.
        foreign = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(window.web_view()), nullptr)));
        g_signal_connect(
            foreign, "load-failed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer out) {
              *static_cast<std::string*>(out) = error->message;
              // TRUE stops other load-failed handlers, so the engine does not load its own error
              // page into the view.
              return TRUE;
            }),
            &failure);
        webkit_web_view_load_uri(foreign, app_url("/index.html").c_str());
      },
      [&] { return !failure.empty() && !observer.finished.empty(); }));
  g_object_unref(foreign);
  EXPECT_EQ(failure, "not served here");
  // Only the backend's own window reached serve; the foreign request never did.
  EXPECT_EQ(served_, std::vector<std::string>{"/index.html"});
}

}  // namespace
}  // namespace shell::gtk::testing
