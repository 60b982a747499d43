#pragma once
// A small application built directly on the GTK backend for real-engine tests: recording
// observers, a table of pages served under the private scheme, and a loop that runs until
// a condition holds or a time bound passes.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native_window.hpp"
#include "shell/gtk_backend.hpp"
#include "shell/json_reader.hpp"
#include "shell/local_origin.hpp"

namespace shell::gtk::testing {

inline constexpr std::string_view kScheme = kLocalScheme;
inline std::string app_url(const std::string& path) { return std::string(kLocalOrigin) + path; }

// Records what a window reports and answers the hooks as told.
class RecordingObserver : public WindowObserver {
 public:
  bool allow_close = true;
  std::function<bool(const url::Url&)> navigation = [](const url::Url&) { return true; };
  std::function<NewWindowResponse(const url::Url&)> new_window = [](const url::Url&) {
    return NewWindowResponse::deny;
  };
  // Bridge calls other than "report" go here; the default answers "echo" and fails the rest.
  std::function<void(BridgeCall&)> call = [](BridgeCall& call) {
    if (call.command == "echo" && std::holds_alternative<Json>(call.payload)) {
      call.reply->send(true, plain_json(std::get<Json>(call.payload)).dump());
    } else {
      call.reply->send(false, R"("unknown command")");
    }
  };

  int close_requests = 0;
  bool destroyed = false;
  std::vector<std::string> navigations;
  std::vector<std::string> new_windows;
  // Every address the page was reported at: commits and changes inside the document.
  std::vector<std::string> committed;
  std::vector<std::string> started;
  std::vector<std::string> start_failures;
  std::vector<std::string> finished;
  std::vector<std::string> commands;
  std::vector<Json> reports;
  // Where each report's document said it was when it called; "" when it said nothing.
  std::vector<std::string> report_addresses;

  bool on_close_requested() override {
    ++close_requests;
    return allow_close;
  }
  void on_destroyed() override { destroyed = true; }
  void on_page_load(PageLoad event, const url::Url& url) override {
    (event == PageLoad::finished ? finished : started).push_back(url.href());
  }
  void on_url_changed(const url::Url& url) override { committed.push_back(url.href()); }
  void on_start_failed(const std::string& reason) override { start_failures.push_back(reason); }
  bool on_navigation(const url::Url& target) override {
    navigations.push_back(target.href());
    return navigation(target);
  }
  NewWindowResponse on_new_window(const url::Url& target) override {
    new_windows.push_back(target.href());
    return new_window(target);
  }
  void on_bridge_call(BridgeCall bridge_call) override {
    commands.push_back(bridge_call.command);
    if (bridge_call.command == "report" && std::holds_alternative<Json>(bridge_call.payload)) {
      reports.push_back(std::get<Json>(bridge_call.payload));
      report_addresses.push_back(bridge_call.page_url ? bridge_call.page_url->href() : "");
      bridge_call.reply->send(true, "null");
      return;
    }
    call(bridge_call);
  }
};

class RecordingEvents : public AppEvents {
 public:
  std::function<void()> ready;
  std::vector<std::string> menu_items;
  int quit_items = 0;

  void on_ready() override {
    if (ready) ready();
  }
  void on_menu_item(const std::string& id) override { menu_items.push_back(id); }
  void on_quit_item() override { ++quit_items; }
};

struct Step {
  std::function<void()> action;
  std::function<bool()> done;
};

class EngineTest : public ::testing::Test {
 protected:
  struct Progress {
    EngineTest* test;
    std::vector<Step> steps;
    std::chrono::milliseconds step_bound;
    std::size_t current = 0;
    bool started = false;
    bool finished = false;
    bool timed_out = false;
    std::chrono::steady_clock::time_point step_began = std::chrono::steady_clock::now();

    // Runs actions until a step is not done yet; ends the loop after the last one, or when the
    // current step has waited longer than its bound.
    void advance() {
      if (finished || timed_out) return;
      if (started && current < steps.size()) {
        if (steps[current].done && !steps[current].done()) {
          if (std::chrono::steady_clock::now() - step_began > step_bound) {
            timed_out = true;
            test->backend_->quit(2);
          }
          return;
        }
        ++current;
      }
      started = true;
      while (current < steps.size()) {
        step_began = std::chrono::steady_clock::now();
        if (steps[current].action) steps[current].action();
        if (steps[current].done && !steps[current].done()) return;
        ++current;
      }
      finished = true;
      test->backend_->quit(0);
    }
  };

  void SetUp() override {
    backend_ = make_gtk_backend();
    BackendSettings settings;
    settings.app_id = "app.shell.gtk-tests";
    settings.scheme = kScheme;
    settings.page_scripts = page_scripts_;
    settings.serve_file = [this](std::string_view path) {
      served_.emplace_back(path);
      auto found = pages_.find(std::string(path));
      return found == pages_.end() ? FileResponse{} : found->second;
    };
    auto status = backend_->init(settings);
    ASSERT_TRUE(status.ok()) << status.error().message;
  }

  void TearDown() override {
    windows_.clear();
    backend_.reset();
  }

  void page(const std::string& path, const std::string& html,
            std::optional<std::string> policy = std::nullopt) {
    pages_[path] = FileResponse{200, "text/html", Bytes(html.begin(), html.end()), std::move(policy)};
  }
  void file(const std::string& path, const std::string& type, const std::string& body) {
    pages_[path] = FileResponse{200, type, Bytes(body.begin(), body.end()), std::nullopt};
  }

  // Opens a window on `url`; it stays open until the test ends or drops it.
  GtkNativeWindow& open(const std::string& url, RecordingObserver& observer, bool bridge = true) {
    WindowSpec spec;
    spec.entry.title = "test";
    spec.start_url = url;
    spec.page_bridge = bridge;
    auto window = backend_->create_window(spec, observer);
    EXPECT_TRUE(window.ok());
    windows_.push_back(std::move(window.value()));
    return static_cast<GtkNativeWindow&>(*windows_.back());
  }

  // Runs the loop through `steps`: each action runs once the previous step is done. False
  // when a step waits longer than `step_bound` (a bound per step, so that a long list of quick
  // steps on a loaded machine fails only where one of them hangs).
  bool run_steps(std::vector<Step> steps, std::chrono::milliseconds step_bound = std::chrono::seconds(20)) {
    Progress progress{this, std::move(steps), step_bound};
    events_.ready = [&progress] { progress.advance(); };
    // Polls the current step's condition, and its bound, while the loop runs.
    guint poll = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
          static_cast<Progress*>(data)->advance();
          return G_SOURCE_CONTINUE;
        },
        &progress);
    backend_->run(events_);
    g_source_remove(poll);
    if (!progress.finished) ADD_FAILURE() << "timed out in step " << progress.current;
    return progress.finished;
  }

  bool run_until(std::function<void()> start, std::function<bool()> done,
                 std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    return run_steps({Step{std::move(start), std::move(done)}}, bound);
  }

  // The last visible toplevel of `type` (a dialog), or null.
  static GtkWidget* visible_toplevel(GType type) {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
      if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_WIDGET(item->data);
      }
    }
    g_list_free(toplevels);
    return found;
  }

  // Evaluates a script in the window's page.
  static void script(GtkNativeWindow& window, const std::string& source) {
    ASSERT_TRUE(window.evaluate_script(source).ok());
  }

  std::vector<std::string> page_scripts_;
  std::map<std::string, FileResponse> pages_;
  std::vector<std::string> served_;
  std::unique_ptr<Backend> backend_;
  RecordingEvents events_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
};

}  // namespace shell::gtk::testing
