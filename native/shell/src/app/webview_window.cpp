/*
 * Gives callers a handle on one window by pairing the shared application core with the window's
 * record, which owns the native window. Commands go through request, which runs them at once on
 * the main thread or posts them to the event loop from any other thread. Queries through ask, and
 * changes through apply_state, run on the main thread only and fail elsewhere. The URL is read
 * from the record's own locked copy, so it is available on any thread.
 */
#include "app_core.hpp"
#include "window_record.hpp"

namespace shell {

WebviewWindow::WebviewWindow(std::shared_ptr<AppCore> core, std::shared_ptr<WindowRecord> record)
    : core_(std::move(core)), record_(std::move(record)) {}

const std::string& WebviewWindow::label() const { return record_->label(); }

AppHandle WebviewWindow::app_handle() const { return AppHandle(core_); }

Result<url::Url> WebviewWindow::url() const {
  auto current = record_->current_url();
  // The record has no URL until a commit or a bridge call has reported one.
  if (!current) return make_error("the web view of window " + label() + " has no page yet");
  return std::move(*current);
}

Status WebviewWindow::request(std::function<Status(NativeWindow&)> action) const {
  auto gone = make_error("window " + label() + " is closed");
  if (core_->backend().on_main_thread()) {
    auto* native = record_->native();
    if (!native) return gone;
    // On the main thread the caller receives the native call's own status.
    return action(*native);
  }
  // The posted task holds its own reference to the record and looks up the native window only when
  // it runs. If the window has closed by then, the action is skipped, and any error the action
  // returns is dropped.
  bool posted = core_->backend().post([record = record_, action = std::move(action)] {
    if (auto* native = record->native()) (void)action(*native);
  });
  if (!posted) return make_error("the event loop no longer takes requests");
  // Off the main thread, success means only that the action was queued, not that it ran or
  // succeeded.
  return {};
}

Status WebviewWindow::evaluate_script(std::string script) const {
  return request([script = std::move(script)](NativeWindow& w) { return w.evaluate_script(script); });
}

Status WebviewWindow::navigate(const url::Url& target) const {
  // The href text is taken now, so the queued task does not depend on the caller's Url object.
  return request([href = target.href()](NativeWindow& w) { return w.navigate(href); });
}

Status WebviewWindow::print() const {
  return request([](NativeWindow& w) { return w.print(); });
}

Status WebviewWindow::close() const {
  return request([](NativeWindow& w) { return w.request_close(); });
}

Status WebviewWindow::set_fullscreen(bool on) const {
  return request([on](NativeWindow& w) { return w.set_fullscreen(on); });
}

Status WebviewWindow::minimize() const {
  return request([](NativeWindow& w) { return w.minimize(); });
}

Status WebviewWindow::maximize() const {
  return request([](NativeWindow& w) { return w.maximize(); });
}

namespace {
// The native pointer changes on the main thread only, so it is read there and nowhere else.
template <class T, class Query>
Result<T> ask(const AppCore& core, const WindowRecord& record, Query query) {
  if (!core.backend().on_main_thread()) return make_error("window state is read on the main thread only");
  auto* native = record.native();
  if (!native) return make_error("window " + record.label() + " is closed");
  return query(*native);
}
}  // namespace

Result<bool> WebviewWindow::is_focused() const {
  return ask<bool>(*core_, *record_, [](NativeWindow& w) { return w.is_focused(); });
}

Result<bool> WebviewWindow::is_fullscreen() const {
  return ask<bool>(*core_, *record_, [](NativeWindow& w) { return w.is_fullscreen(); });
}

Result<WindowState> WebviewWindow::state() const {
  return ask<WindowState>(*core_, *record_, [](NativeWindow& w) { return w.state(); });
}

Status WebviewWindow::apply_state(const WindowState& state) const {
  // Unlike the commands, a state change is never queued: off the main thread it fails at once.
  if (!core_->backend().on_main_thread())
    return make_error("window state is changed on the main thread only");
  auto* native = record_->native();
  if (!native) return make_error("window " + label() + " is closed");
  return native->apply_state(state);
}

}  // namespace shell
