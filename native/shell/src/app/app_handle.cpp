/*
 * Implements AppHandle, a shared reference to the application core that hooks and worker jobs can
 * keep. Window lookups work on a snapshot of the core's window list. exit and run_on_main_thread
 * are posted to the backend's loop and report an error once the loop no longer accepts posts.
 * Dialogs, monitor queries and URL opening go straight to the backend.
 */
#include <utility>

#include "app_core.hpp"
#include "window_record.hpp"

namespace shell {

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

// Scans a snapshot, and the first window with a matching label wins. A window closed just after
// the snapshot is taken may still be returned.
std::optional<WebviewWindow> AppHandle::get_webview_window(const std::string& label) const {
  for (auto& record : core_->windows_snapshot()) {
    if (record->label() == label) return WebviewWindow(core_, record);
  }
  return std::nullopt;
}

std::vector<WebviewWindow> AppHandle::webview_windows() const {
  std::vector<WebviewWindow> windows;
  for (auto& record : core_->windows_snapshot()) windows.push_back(WebviewWindow(core_, record));
  return windows;
}

// The core pointer is copied into the posted task so the core stays alive until the task runs.
// Success only means the request was queued, because a run handler may still hold the exit back
// later on the main thread.
Status AppHandle::exit(int code) const {
  auto core = core_;
  if (!core->backend().post([core, code] { core->request_exit(code); })) {
    return make_error("the event loop no longer takes requests");
  }
  return {};
}

Status AppHandle::run_on_main_thread(OnceFunction<void()> work) const {
  if (!core_->backend().post(std::move(work))) return make_error("the event loop no longer takes requests");
  return {};
}

Runtime& AppHandle::runtime() const { return core_->runtime(); }

const Context& AppHandle::context() const { return core_->context(); }

std::shared_ptr<void> AppHandle::find_state(std::type_index type) const { return core_->find_state(type); }

Status AppHandle::open_url(const std::string& url) const { return core_->backend().open_uri(url); }

// On the main thread the message is shown at once. From any other thread it is posted with copies
// of title and text, and a refused post is ignored, so nothing is shown once the loop has stopped.
void AppHandle::show_message(const std::string& title, const std::string& text) const {
  auto core = core_;
  if (core->backend().on_main_thread()) {
    core->backend().show_message(title, text);
    return;
  }
  (void)core->backend().post([core, title, text] { core->backend().show_message(title, text); });
}

Result<std::optional<std::string>> AppHandle::save_file_dialog(const std::string& suggested_name) const {
  return core_->backend().save_file_dialog(suggested_name);
}

std::vector<Rect> AppHandle::monitor_work_areas() const { return core_->backend().monitor_work_areas(); }

bool AppHandle::system_places_windows() const { return core_->backend().system_places_windows(); }

// Only swaps the stored menu and returns the one it replaced. Only windows built afterwards pick
// up the new menu.
Result<std::optional<Menu>> AppHandle::set_menu(Menu menu) const {
  return core_->replace_menu(std::move(menu));
}

}  // namespace shell
