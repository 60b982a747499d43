#pragma once
// An in-memory backend for tests: no display, deterministic. The test thread is the main
// thread; the test plays the user and the page and reads back what the application did.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/backend.hpp"

namespace shell::headless {

// One window as the backend simulates it.
struct SimWindow {
  WindowSpec spec;
  WindowObserver* observer = nullptr;
  std::string url;
  bool shown = false;
  bool destroyed = false;
  bool focused = false;
  bool fullscreen = false;
  // A window the engine opened for a page: no observer, and no label to find it by.
  bool popup = false;
  WindowState state;
  std::optional<Menu> menu;
  std::vector<std::string> scripts;      // every script evaluated, in order
  std::vector<std::string> navigations;  // every navigate() request
  int prints = 0;
  // Failure injection.
  bool fail_requests = false;
};

// A reply as the page would receive it.
struct Reply {
  bool settled = false;
  bool ok = false;
  std::string json;  // the value, or the error string, as JSON text
  int answers = 0;
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();

  // What runs inside the loop, after the ready step; the loop then ends unless quit was asked.
  std::function<void(HeadlessBackend&)> scenario;
  // Exit code that run() returns when the scenario ends without the loop having quit.
  static constexpr int kStillRunning = -1;

  Status init(const BackendSettings& settings) override;
  int run(AppEvents& events) override;
  void quit(int code) override;
  bool post(OnceFunction<void()> work) override;
  bool on_main_thread() const override;
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                      WindowObserver& observer) override;
  Status open_uri(const std::string& uri) override;
  void show_message(const std::string& title, const std::string& text) override;
  Result<std::optional<std::string>> save_file_dialog(const std::string& suggested_name) override;
  std::vector<Rect> monitor_work_areas() override { return monitors; }
  bool system_places_windows() override { return places_windows; }

  // Playing the user and the page, from the scenario (the main thread).
  void run_until_idle();
  // Runs posted work until `done` holds, waiting for work from other threads without
  // polling. False when `limit` passed first. `done` is checked under the backend's lock, where
  // it may read replies that sinks on any thread record, but must not call the backend.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
  SimWindow* window(const std::string& label);
  std::vector<std::shared_ptr<SimWindow>> all_windows() const { return windows_; }
  // The user closes the window (title bar, window manager). True when it closed.
  bool user_close(const std::string& label);
  // A main-frame navigation as the engine asks for it; loads the page when the hook allows.
  bool navigate_main_frame(const std::string& label, const std::string& url);
  // A page load that commits without asking the navigation hook (a reload, the first page).
  void load_page(const std::string& label, const std::string& url);
  // The window's engine process ends before its first page.
  void fail_web_process(const std::string& label);
  // The page changes its own URL without loading (history.pushState, a fragment).
  void change_url_in_page(const std::string& label, const std::string& url);
  NewWindowResponse request_new_window(const std::string& label, const std::string& url);
  std::shared_ptr<Reply> invoke(const std::string& label, const std::string& command, Payload payload,
                                std::optional<std::string> frame_origin = std::nullopt);
  // A sink that records its reply in `reply`, for a call handed to a handler directly.
  std::unique_ptr<ReplySink> reply_to(std::shared_ptr<Reply> reply);
  void activate_menu_item(const std::string& id);
  void activate_quit_item();

  // What the application did.
  const BackendSettings& settings() const { return settings_; }
  std::vector<std::string> opened_uris;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<std::string> save_dialog_suggestions;
  bool loop_ended() const { return quit_.has_value(); }

  // The system as the test sets it up.
  std::vector<Rect> monitors{Rect{0, 0, 1920, 1080}};
  bool places_windows = false;
  std::optional<std::string> fail_init;
  std::optional<std::string> fail_create_window;
  bool fail_open_uri = false;
  // post() refuses work, as it does once the loop has ended.
  std::atomic<bool> refuse_posts{false};
  std::deque<Result<std::optional<std::string>>> save_dialog_answers;
  // Runs on the dialog's thread before it answers: a test may hold the dialog open there.
  std::function<void(const std::string& suggested_name)> while_save_dialog_open;

 private:
  class Window;
  void destroy(SimWindow& window);

  std::thread::id main_thread_;
  BackendSettings settings_;
  AppEvents* events_ = nullptr;
  std::vector<std::shared_ptr<SimWindow>> windows_;
  std::optional<int> quit_;
  bool ended_ = false;

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<OnceFunction<void()>> queue_;
};

}  // namespace shell::headless
