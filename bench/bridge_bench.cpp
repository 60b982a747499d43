// Round trip of a small command through the page bridge (the page's stub, the relay in its own
// script world, the document check, JSON in and out, the reply sink's hop) against a bare
// script message with reply in the same page, same run. Prints the median of each over
// sequential calls and their ratio.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "native_window.hpp"
#include "shell/gtk_backend.hpp"

namespace {

using namespace shell;

constexpr int kCalls = 3000;

// The page makes each call as soon as the previous one has settled, in alternating blocks of
// each kind after a warm-up. The native side times the gap between two calls of one block:
// one whole round trip, page and engine included. (The page's own clock is too coarse.)
constexpr const char* kPage = R"html(<script>
const bare = window.webkit.messageHandlers.bare;
const kinds = {
  bridge: () => __SHELL__.core.invoke('ping', {n: 1}),
  bare: () => bare.postMessage({n: 1}),
};
async function block(kind, count) {
  for (let i = 0; i < count; ++i) await kinds[kind]();
}
(async () => {
  await block('bridge', 300);
  await block('bare', 300);
  await __SHELL__.core.invoke('start');
  for (let done = 0; done < CALLS; done += 100) {
    await block('bridge', 101);
    await block('bare', 101);
  }
  __SHELL__.core.invoke('results');
})();
</script>)html";

// Arrival times of the calls of one kind; a gap longer than a block boundary is not kept.
struct Arrivals {
  bool timing = false;
  gint64 last = 0;
  int in_block = 0;
  std::vector<double> gaps;

  void arrive() {
    if (!timing) return;
    gint64 now = g_get_monotonic_time();
    if (in_block++ > 0) gaps.push_back(static_cast<double>(now - last) / 1000.0);
    if (in_block == 101) in_block = 0;
    last = now;
  }
};

Arrivals bridge_calls;
Arrivals bare_calls;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class BenchObserver : public WindowObserver {
 public:
  explicit BenchObserver(Backend& backend) : backend_(backend) {}
  bool on_close_requested() override { return true; }
  void on_destroyed() override {}
  void on_page_load(PageLoad, const url::Url&) override {}
  void on_url_changed(const url::Url&) override {}
  bool on_navigation(const url::Url&) override { return true; }
  NewWindowResponse on_new_window(const url::Url&) override { return NewWindowResponse::deny; }
  void on_bridge_call(BridgeCall call) override {
    if (call.command == "ping") {
      bridge_calls.arrive();
      call.reply->send(true, R"({"ok":1})");
      return;
    }
    if (call.command == "start") {
      bridge_calls.timing = bare_calls.timing = true;
      call.reply->send(true, "null");
      return;
    }
    double bridge = median(bridge_calls.gaps);
    double bare = median(bare_calls.gaps);
    std::printf("round trips timed, each kind: %zu\n", bridge_calls.gaps.size());
    std::printf("bridge round trip, median: %.4f ms\n", bridge);
    std::printf("bare script message with reply, median: %.4f ms\n", bare);
    std::printf("ratio: %.3f\n", bridge / bare);
    call.reply->send(true, "null");
    backend_.quit(0);
  }
  void on_start_failed(const std::string& reason) override {
    std::fprintf(stderr, "%s\n", reason.c_str());
    backend_.quit(1);
  }

 private:
  Backend& backend_;
};

gboolean answer_bare(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                     gpointer) {
  bare_calls.arrive();
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), R"({"ok":1})");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

class BenchEvents : public AppEvents {
 public:
  BenchEvents(Backend& backend, BenchObserver& observer) : backend_(backend), observer_(observer) {}
  void on_ready() override {
    WindowSpec spec;
    spec.entry.title = "bridge benchmark";
    spec.start_url = "bench://localhost/index.html";
    auto window = backend_.create_window(spec, observer_);
    if (!window) {
      std::fprintf(stderr, "%s\n", window.error().message.c_str());
      backend_.quit(1);
      return;
    }
    window_ = std::move(window.value());
    auto* native = static_cast<gtk::GtkNativeWindow*>(window_.get());
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(native->web_view());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(answer_bare), nullptr);
  }
  void on_menu_item(const std::string&) override {}
  void on_quit_item() override {}

 private:
  Backend& backend_;
  BenchObserver& observer_;
  std::unique_ptr<NativeWindow> window_;
};

}  // namespace

int main() {
  auto backend = make_gtk_backend();
  std::string page = kPage;
  page.replace(page.find("CALLS"), 5, std::to_string(kCalls));
  BackendSettings settings;
  settings.scheme = "bench";
  settings.serve_file = [&page](std::string_view) {
    return FileResponse{200, "text/html", Bytes(page.begin(), page.end()), std::nullopt};
  };
  if (auto status = backend->init(settings); !status) {
    std::fprintf(stderr, "%s\n", status.error().message.c_str());
    return 1;
  }
  BenchObserver observer(*backend);
  BenchEvents events(*backend, observer);
  return backend->run(events);
}
