#include "window_record.hpp"

#include "app_core.hpp"

namespace shell {

WindowRecord::WindowRecord(std::weak_ptr<AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

std::optional<url::Url> WindowRecord::current_url() const {
  std::lock_guard lock(url_mutex_);
  return current_url_;
}

std::optional<WebviewWindow> WindowRecord::handle() {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return WebviewWindow(std::move(core), shared_from_this());
}

bool WindowRecord::on_close_requested() {
  auto window = handle();
  if (!window) return true;
  CloseRequest close;
  WindowEvent event{WindowEventKind::close_requested, &close};
  auto core = core_.lock();
  core->emit_window_event(*window, event);
  return !close.prevented;
}

void WindowRecord::on_destroyed() {
  auto core = core_.lock();
  auto window = handle();
  // The backend reports this from inside the native window's own teardown: let it finish
  // before the native half is destroyed.
  if (core && native_) core->backend().post([native = std::move(native_)] {});
  release();
  if (!core || !window) return;
  WindowEvent event{WindowEventKind::destroyed, nullptr};
  core->emit_window_event(*window, event);
  core->remove_window(*this);
}

void WindowRecord::release() {
  page_load = nullptr;
  navigation = nullptr;
  new_window = nullptr;
  native_.reset();
}

void WindowRecord::on_page_load(PageLoad event, const url::Url& url) {
  if (!page_load) return;
  if (auto window = handle()) page_load(*window, event, url);
}

void WindowRecord::on_url_changed(const url::Url& url) {
  std::lock_guard lock(url_mutex_);
  current_url_ = url;
}

bool WindowRecord::on_navigation(const url::Url& target) { return navigation ? navigation(target) : true; }

NewWindowResponse WindowRecord::on_new_window(const url::Url& target) {
  return new_window ? new_window(target) : NewWindowResponse::allow;
}

void WindowRecord::on_bridge_call(BridgeCall call) {
  // Only the committed top document reaches here with its address: that is where the page
  // is, and the call is judged by it, also before the engine has told of the move.
  if (call.page_url) on_url_changed(*call.page_url);
  if (auto core = core_.lock()) core->handle_bridge_call(shared_from_this(), std::move(call));
}

void WindowRecord::on_start_failed(const std::string& reason) {
  // Windows are built at start-up, which cannot succeed without their web view.
  fatal_exit("Failed to setup app: the web view of window " + label_ + " did not start: " + reason);
}

}  // namespace shell
