#include "app_core.hpp"

#include <algorithm>

#include "window_record.hpp"

namespace shell {

void AppCore::on_ready() {
  auto app_handle = handle();
  for (const auto& entry : context.config.windows) {
    if (!entry.create_at_start) continue;
    auto window = WindowBuilder(app_handle, entry).build();
    if (!window) fatal_exit("Failed to setup app: " + window.error().message);
  }
  if (setup_hook) {
    App app(shared_from_this());
    auto hook = std::move(setup_hook);
    auto status = hook(app);
    if (!status) fatal_exit("Failed to setup app: " + status.error().message);
  }
  RunEvent ready{RunEventKind::ready, std::nullopt};
  emit_run_event(ready);
}

void AppCore::on_menu_item(const std::string& id) {
  auto app_handle = handle();
  MenuEvent event{id};
  for (auto& handler : menu_handlers) handler(app_handle, event);
}

void AppCore::on_quit_item() { backend->quit(0); }

WindowObserver& AppCore::on_popup_window(std::unique_ptr<NativeWindow> window) {
  auto record = std::make_shared<WindowRecord>(weak_from_this(), next_popup_label());
  record->attach(std::move(window));
  add_window(record);
  return *record;
}

void AppCore::request_exit(std::optional<int> code) {
  RunEvent event{RunEventKind::exit_requested, code};
  emit_run_event(event);
  if (!event.exit_prevented) backend->quit(code.value_or(0));
}

void AppCore::emit_run_event(RunEvent& event) {
  auto app_handle = handle();
  for (auto& plugin : plugins) {
    if (plugin.on_run_event) plugin.on_run_event(app_handle, event);
  }
  if (run_handler) run_handler(app_handle, event);
}

void AppCore::emit_window_event(const WebviewWindow& window, WindowEvent& event) {
  for (auto& plugin : plugins) {
    if (plugin.on_window_event) plugin.on_window_event(window, event);
  }
  for (auto& handler : window_handlers) handler(window, event);
}

void AppCore::add_window(std::shared_ptr<WindowRecord> record) {
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(std::move(record));
}

void AppCore::remove_window(const WindowRecord& record) {
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    std::erase_if(windows_, [&](const auto& r) { return r.get() == &record; });
    last = windows_.empty();
  }
  if (last) request_exit(std::nullopt);
}

std::vector<std::shared_ptr<WindowRecord>> AppCore::windows_snapshot() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

std::string AppCore::next_popup_label() { return "popup-" + std::to_string(++popup_count_); }

bool AppCore::is_local(const url::Url& page) const {
  const auto& host = page.host();
  if (!host) return false;
  if (page.scheme() == scheme) return host->text == "localhost";
  return page.scheme() == "http" && host->text == std::string(scheme) + ".localhost";
}

std::string AppCore::start_url(const std::string& start_page) const {
  if (url::Url::parse(start_page)) return start_page;
  return std::string(scheme) + "://localhost/" + start_page;
}

}  // namespace shell
