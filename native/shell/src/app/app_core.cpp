/*
 * Implements the application core. It owns the registrations, the configuration, the command
 * channel, the file server and the backend, and keeps the list of live windows under a mutex. It
 * also fans run, window and menu events out to plugins and handlers. The backend drives it through
 * the AppEvents callbacks on_ready, on_menu_item and on_quit_item. Closing the last window becomes
 * an exit request that a handler may hold back. After the loop ends, release_main_thread_parts
 * drops the windows and the platform objects.
 */
#include "app_core.hpp"

#include <algorithm>
#include <utility>

#include "shell/local_origin.hpp"
#include "window_record.hpp"

namespace shell {

// channel_ reads registrations_.plugins from this object after registrations_ has been moved in,
// and it takes the command handler out of it, leaving that member moved-from. The member
// declaration order, with registrations_ and context_ ahead of channel_ and files_, is what makes
// this initialisation valid.
AppCore::AppCore(Registrations registrations, Context context, std::unique_ptr<Backend> backend)
    : registrations_(std::move(registrations)),
      context_(std::move(context)),
      channel_(context_.authority, registrations_.plugins, std::move(registrations_.command_handler)),
      files_(context_.assets, context_.config.security),
      backend_(std::move(backend)) {}

std::shared_ptr<void> AppCore::find_state(std::type_index type) const {
  auto found = registrations_.states.find(type);
  return found == registrations_.states.end() ? nullptr : found->second;
}

// Returns the previous menu, or nullopt on the first call. Windows that already exist are not
// touched here.
std::optional<Menu> AppCore::replace_menu(Menu menu) { return std::exchange(menu_, std::move(menu)); }

// Windows marked create_at_start are built before the setup hook runs, so the hook can see them.
// The hook is moved out before it is called, so it runs at most once. Any failure here ends the
// process through fatal_exit, and the ready event is sent only after both steps succeed.
void AppCore::on_ready() {
  auto app_handle = handle();
  for (const auto& entry : context_.config.windows) {
    if (!entry.create_at_start) continue;
    auto window = WindowBuilder(app_handle, entry).build();
    if (!window) fatal_exit("Failed to setup app: " + window.error().message);
  }
  if (registrations_.setup_hook) {
    App app(shared_from_this());
    auto hook = std::move(registrations_.setup_hook);
    auto status = hook(app);
    if (!status) fatal_exit("Failed to setup app: " + status.error().message);
  }
  RunEvent ready{RunEventKind::ready, std::nullopt};
  emit_run_event(ready);
}

void AppCore::on_menu_item(const std::string& id) {
  auto app_handle = handle();
  MenuEvent event{id};
  for (auto& handler : registrations_.menu_handlers) handler(app_handle, event);
}

void AppCore::on_quit_item() { backend_->quit(0); }

// Handlers see the event before the quit decision, and one that calls prevent_exit keeps the loop
// running. A request with no code, such as the one raised when the last window closes, quits with
// 0.
void AppCore::request_exit(std::optional<int> code) {
  RunEvent event{RunEventKind::exit_requested, code};
  emit_run_event(event);
  if (!event.exit_prevented) backend_->quit(code.value_or(0));
}

// Plugins are called in registration order, then the run handler. The event is passed by
// reference, so any of them can mark it.
void AppCore::emit_run_event(RunEvent& event) {
  auto app_handle = handle();
  for (auto& plugin : registrations_.plugins) {
    if (plugin.on_run_event) plugin.on_run_event(app_handle, event);
  }
  if (run_handler_) run_handler_(app_handle, event);
}

// Plugins hear the window event before the handlers registered on the builder, and each of them
// gets the same mutable event.
void AppCore::emit_window_event(const WebviewWindow& window, WindowEvent& event) {
  for (auto& plugin : registrations_.plugins) {
    if (plugin.on_window_event) plugin.on_window_event(window, event);
  }
  for (auto& handler : registrations_.window_handlers) handler(window, event);
}

void AppCore::add_window(std::shared_ptr<WindowRecord> record) {
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(std::move(record));
}

// The record is found by address. The exit request is raised only after the lock is released,
// because handlers run during request_exit may call windows_snapshot or add_window, and those
// would block on the same non-recursive mutex.
void AppCore::remove_window(const WindowRecord& record) {
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    std::erase_if(windows_, [&](const auto& r) { return r.get() == &record; });
    last = windows_.empty();
  }
  if (last) request_exit(std::nullopt);
}

// Returns a copy, so callers can iterate it without holding the lock while other threads add or
// remove windows.
std::vector<std::shared_ptr<WindowRecord>> AppCore::windows_snapshot() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

// The list is swapped out under the lock and released outside it, so release code cannot block on
// windows_mutex_. The backend's platform objects are released after every window.
void AppCore::release_main_thread_parts() {
  std::vector<std::shared_ptr<WindowRecord>> records;
  {
    std::lock_guard lock(windows_mutex_);
    records.swap(windows_);
  }
  for (auto& record : records) record->release();
  backend_->release_platform();
}

// The WebviewWindow handed to the channel shares ownership of this core, so the core stays alive
// while the call is handled.
void AppCore::handle_bridge_call(const std::shared_ptr<WindowRecord>& record, BridgeCall call) {
  channel_.handle(WebviewWindow(shared_from_this(), record), std::move(call));
}

// A start page that parses as a URL is used as it is. Anything else, such as a relative path, is
// passed through local_url.
std::string AppCore::start_url(const std::string& start_page) const {
  if (url::Url::parse(start_page)) return start_page;
  return local_url(start_page);
}

}  // namespace shell
