/*
 * A test backend with no display. Windows are SimWindow records that tests inspect and drive, and
 * main-thread work is a queue drained by run, run_until_idle and run_until. Bridge calls go to the
 * window's observer with a sink that writes into a shared Reply. Tests set the fail_* fields and
 * refuse_posts to make calls fail, and call the driver methods to play the user and the engine.
 * mutex_ guards the queue, ended_, the recorded URIs, messages, dialog data and each Reply, and
 * posted_ wakes run_until on a post or an answer.
 */
#include "shell/headless_backend.hpp"

namespace shell::headless {

namespace {

class RecordingSink final : public ReplySink {
 public:
  RecordingSink(std::shared_ptr<Reply> reply, std::mutex& mutex, std::condition_variable& settled)
      : reply_(std::move(reply)), mutex_(mutex), settled_(settled) {}
  // Writes each answer under the backend's mutex and counts it, so a test can see a second answer,
  // whose values overwrite the first. Notifying posted_ wakes a run_until that is waiting for this
  // reply.
  void send(bool ok, std::string json) override {
    {
      std::lock_guard lock(mutex_);
      reply_->settled = true;
      reply_->ok = ok;
      reply_->json = std::move(json);
      ++reply_->answers;
    }
    settled_.notify_all();
  }

 private:
  std::shared_ptr<Reply> reply_;
  std::mutex& mutex_;
  std::condition_variable& settled_;
};

Status refused() { return make_error("the window refused the request"); }

}  // namespace

class HeadlessBackend::Window final : public NativeWindow {
 public:
  Window(HeadlessBackend& backend, std::shared_ptr<SimWindow> sim)
      : backend_(backend), sim_(std::move(sim)) {}

  Status show() override {
    return act([](SimWindow& w) { w.shown = true; });
  }
  Status set_menu(const Menu& menu) override {
    return act([&](SimWindow& w) { w.menu = menu; });
  }
  Status evaluate_script(const std::string& script) override {
    return act([&](SimWindow& w) { w.scripts.push_back(script); });
  }
  Status navigate(const std::string& url) override {
    return act([&](SimWindow& w) { w.navigations.push_back(url); });
  }
  Status print() override {
    return act([](SimWindow& w) { ++w.prints; });
  }
  // Goes through the same observer as a user's close; if the observer declines, the window stays
  // and the call still succeeds.
  Status request_close() override {
    if (sim_->fail_requests || sim_->destroyed) return refused();
    if (sim_->observer->on_close_requested()) backend_.destroy(*sim_);
    return {};
  }
  // Queries fail only on fail_requests; a destroyed window still reports its last values.
  Result<bool> is_focused() override {
    if (sim_->fail_requests) return refused().error();
    return sim_->focused;
  }
  Result<bool> is_fullscreen() override {
    if (sim_->fail_requests) return refused().error();
    return sim_->fullscreen;
  }
  Status set_fullscreen(bool on) override {
    return act([on](SimWindow& w) { w.fullscreen = on; });
  }
  Status minimize() override {
    return act([](SimWindow& w) { w.state.minimized = true; });
  }
  Status maximize() override {
    return act([](SimWindow& w) { w.state.maximized = true; });
  }
  Result<WindowState> state() override {
    if (sim_->fail_requests) return refused().error();
    // Full screen and visibility are kept outside state, so the copy is filled in from them.
    auto state = sim_->state;
    state.fullscreen = sim_->fullscreen;
    state.visible = sim_->shown;
    return state;
  }
  // The whole state is replaced, along with the separate full-screen flag.
  Status apply_state(const WindowState& state) override {
    return act([&](SimWindow& w) {
      w.state = state;
      w.fullscreen = state.fullscreen;
    });
  }

 private:
  // Refuses once the window is destroyed or requests are set to fail. The change runs at once, so
  // lambdas capturing arguments by reference still see them alive.
  template <class F>
  Status act(F change) {
    if (sim_->fail_requests || sim_->destroyed) return refused();
    change(*sim_);
    return {};
  }

  HeadlessBackend& backend_;
  std::shared_ptr<SimWindow> sim_;
};

// The constructing thread counts as the main thread for on_main_thread and the save dialog.
HeadlessBackend::HeadlessBackend() : main_thread_(std::this_thread::get_id()) {}

Status HeadlessBackend::init(const BackendSettings& settings) {
  if (fail_init) return make_error(*fail_init);
  settings_ = settings;
  return {};
}

// Calls on_ready, drains what it posted, runs the scenario unless a quit already came, and drains
// again. It then marks the loop ended under the lock and drops anything left, so later posts fail.
int HeadlessBackend::run(AppEvents& events) {
  events_ = &events;
  events.on_ready();
  run_until_idle();
  if (scenario && !quit_) scenario(*this);
  run_until_idle();
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    queue_.clear();
  }
  // The first quit code, or kStillRunning when nothing quit.
  return quit_.value_or(kStillRunning);
}

void HeadlessBackend::quit(int code) {
  // Only the first code is kept; later quits are ignored.
  if (!quit_) quit_ = code;
}

bool HeadlessBackend::post(OnceFunction<void()> work) {
  {
    std::lock_guard lock(mutex_);
    // Refused after run ends or while a test sets refuse_posts, and the caller sees false.
    if (ended_ || refuse_posts) return false;
    queue_.push_back(std::move(work));
  }
  posted_.notify_all();
  return true;
}

bool HeadlessBackend::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Result<std::unique_ptr<NativeWindow>> HeadlessBackend::create_window(const WindowSpec& spec,
                                                                     WindowObserver& observer) {
  if (fail_create_window) return make_error(*fail_create_window);
  // The SimWindow is shared by windows_ and the Window, so tests can still read it after the
  // Window is gone. Its initial size and decoration come from the entry.
  auto sim = std::make_shared<SimWindow>();
  sim->spec = spec;
  sim->observer = &observer;
  sim->state.width = spec.entry.width;
  sim->state.height = spec.entry.height;
  sim->state.decorated = spec.entry.decorations;
  windows_.push_back(sim);
  return std::unique_ptr<NativeWindow>(std::make_unique<Window>(*this, sim));
}

Status HeadlessBackend::open_uri(const std::string& uri) {
  std::lock_guard lock(mutex_);
  if (fail_open_uri) return make_error("no application handles " + uri);
  opened_uris.push_back(uri);
  return {};
}

void HeadlessBackend::show_message(const std::string& title, const std::string& text) {
  std::lock_guard lock(mutex_);
  messages.emplace_back(title, text);
}

Result<std::optional<std::string>> HeadlessBackend::save_file_dialog(const std::string& suggested_name) {
  // Refuses the main thread as a blocking dialog would; the hook runs before the lock is taken, so
  // it may call members that lock mutex_.
  if (on_main_thread()) return make_error("the save dialog blocks and cannot run on the main thread");
  if (while_save_dialog_open) while_save_dialog_open(suggested_name);
  std::lock_guard lock(mutex_);
  save_dialog_suggestions.push_back(suggested_name);
  // Queued answers are used in order; with none left, the dialog returns an empty optional.
  if (save_dialog_answers.empty()) return std::optional<std::string>();
  auto answer = std::move(save_dialog_answers.front());
  save_dialog_answers.pop_front();
  return answer;
}

void HeadlessBackend::run_until_idle() {
  for (;;) {
    OnceFunction<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      // One item at a time, run outside the lock, so work may post more and that work is also run
      // in this same call.
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    std::move(work)();
  }
}

// Example: with a 100 ms limit, nothing posted and done false, wait_until returns false at the
// deadline and so does run_until. A post or a recorded reply wakes it to drain and check again.
bool HeadlessBackend::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    run_until_idle();
    // Under the lock, as a sink on another thread records its reply.
    std::unique_lock lock(mutex_);
    if (done()) return true;
    if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty() || done(); })) return false;
  }
}

SimWindow* HeadlessBackend::window(const std::string& label) {
  for (auto& w : windows_) {
    // Popups and destroyed windows are skipped, so a label reused by a later window finds the live
    // one.
    if (!w->popup && w->spec.entry.label == label && !w->destroyed) return w.get();
  }
  return nullptr;
}

void HeadlessBackend::destroy(SimWindow& window) {
  // The record stays in windows_ with destroyed set, so act refuses any further requests.
  window.destroyed = true;
  window.observer->on_destroyed();
}

bool HeadlessBackend::user_close(const std::string& label) {
  auto* sim = window(label);
  // The observer can keep the window open, and then the result is false.
  if (!sim || !sim->observer->on_close_requested()) return false;
  destroy(*sim);
  return true;
}

bool HeadlessBackend::navigate_main_frame(const std::string& label, const std::string& url) {
  auto* sim = window(label);
  auto parsed = url::Url::parse(url);
  // A bad URL or the observer's refusal stops the navigation; otherwise the parsed href is loaded.
  if (!sim || !parsed || !sim->observer->on_navigation(*parsed)) return false;
  load_page(label, parsed->href());
  return true;
}

void HeadlessBackend::load_page(const std::string& label, const std::string& url) {
  auto* sim = window(label);
  auto parsed = url::Url::parse(url);
  if (!sim || !parsed) return;
  // A full load: started, URL change, then finished, with no chance of a veto.
  sim->observer->on_page_load(PageLoad::started, *parsed);
  sim->url = parsed->href();
  sim->observer->on_url_changed(*parsed);
  sim->observer->on_page_load(PageLoad::finished, *parsed);
}

void HeadlessBackend::fail_web_process(const std::string& label) {
  if (auto* sim = window(label)) sim->observer->on_start_failed("its web process could not start");
}

void HeadlessBackend::change_url_in_page(const std::string& label, const std::string& url) {
  auto* sim = window(label);
  auto parsed = url::Url::parse(url);
  if (!sim || !parsed) return;
  // An in-page URL change: the URL is reported with no load events.
  sim->url = parsed->href();
  sim->observer->on_url_changed(*parsed);
}

NewWindowResponse HeadlessBackend::request_new_window(const std::string& label, const std::string& url) {
  auto* sim = window(label);
  auto parsed = url::Url::parse(url);
  if (!sim || !parsed) return NewWindowResponse::deny;
  // Only allow adds a popup record, and since it has no observer, window() never returns it.
  auto response = sim->observer->on_new_window(*parsed);
  if (response == NewWindowResponse::allow) {
    // The engine's window: nothing of the application follows it.
    auto popup = std::make_shared<SimWindow>();
    popup->popup = true;
    popup->url = parsed->href();
    windows_.push_back(popup);
  }
  return response;
}

std::shared_ptr<Reply> HeadlessBackend::invoke(const std::string& label, const std::string& command,
                                               Payload payload, std::optional<std::string> frame_origin) {
  auto reply = std::make_shared<Reply>();
  auto* sim = window(label);
  // The sink is made first, so a missing window still answers, with a rejection.
  auto sink = reply_to(reply);
  if (!sim) {
    sink->send(false, rejection_json("no window " + label));
    return reply;
  }
  sim->observer->on_bridge_call(
      BridgeCall{command, std::move(payload), std::move(frame_origin), std::move(sink), std::nullopt});
  return reply;
}

std::unique_ptr<ReplySink> HeadlessBackend::reply_to(std::shared_ptr<Reply> reply) {
  // Each sink shares the backend's mutex and condition variable with run_until.
  return std::make_unique<RecordingSink>(std::move(reply), mutex_, posted_);
}

// Uses the events that were given to run.
void HeadlessBackend::activate_menu_item(const std::string& id) { events_->on_menu_item(id); }

void HeadlessBackend::activate_quit_item() { events_->on_quit_item(); }

}  // namespace shell::headless
