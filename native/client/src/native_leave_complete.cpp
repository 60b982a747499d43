#include "native_leave_complete.hpp"

#include "native_leave.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

CommandResult failure(const shell::Error& error) { return shell::make_error(error.message); }

// Each permit is set before its request, which the main thread handles later and where the
// guard must find it. A request that cannot be made takes its permits back, so that a later
// close or exit still asks the page.
CommandResult carry_out(const shell::WebviewWindow& window, NativeLeave& leave, LeaveKind kind) {
  switch (kind) {
    case LeaveKind::close:
      leave.close_approved.store(true);
      leave.exit_approved.store(true);
      if (auto closed = window.close(); !closed) {
        leave.close_approved.store(false);
        leave.exit_approved.store(false);
        return failure(closed.error());
      }
      return shell::Json(nullptr);
    case LeaveKind::exit:
      leave.exit_approved.store(true);
      if (auto exited = window.app_handle().exit(0); !exited) {
        leave.exit_approved.store(false);
        return failure(exited.error());
      }
      return shell::Json(nullptr);
    case LeaveKind::reload:
      break;
  }
  if (auto reloaded = window.evaluate_script("window.location.reload()"); !reloaded)
    return failure(reloaded.error());
  return shell::Json(nullptr);
}

}  // namespace

CommandResult native_leave_complete(const shell::WebviewWindow& window, const std::string& nonce) {
  auto page = window.url();
  if (!page) return shell::make_error("The workspace is unavailable.");
  if (!is_main_on_workspace(window, *page)) {
    return shell::make_error("Only the current Quenlix workspace can finish this action.");
  }
  auto leave = native_leave_state(window.app_handle());
  auto kind = complete_leave_request(*leave, nonce, page->href());
  if (!kind) return failure(kind.error());
  return carry_out(window, *leave, *kind);
}

}  // namespace quenlix
