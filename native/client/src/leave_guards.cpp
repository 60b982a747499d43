#include "leave_guards.hpp"

#include "config.hpp"
#include "leave_request.hpp"

namespace quenlix {

void handle_window_event(const shell::WebviewWindow& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::close_requested || window.label() != kMainWindowLabel) return;
  auto app = window.app_handle();
  auto main = app.get_webview_window(kMainWindowLabel);
  if (!main) return;
  if (take(native_leave_state(app)->close_approved)) return;
  if (request_native_leave(*main, LeaveKind::close)) event.close->prevent_close();
}

// The permit is taken before window main is looked up, so an exit request always uses up a
// confirmed one, also once window main is gone.
void handle_app_event(const shell::AppHandle& app, shell::RunEvent& event) {
  if (event.kind != shell::RunEventKind::exit_requested) return;
  if (take(native_leave_state(app)->exit_approved)) return;
  auto main = app.get_webview_window(kMainWindowLabel);
  if (!main) return;
  if (request_native_leave(*main, LeaveKind::exit)) event.prevent_exit();
}

}  // namespace quenlix
