#include "native_leave.hpp"

#include <unistd.h>

namespace quenlix {

shell::State<NativeLeave> native_leave_state(const shell::AppHandle& app) { return app.state<NativeLeave>(); }

std::string leave_nonce(std::uint64_t counter) {
  return std::to_string(static_cast<std::uint32_t>(getpid())) + "-" + std::to_string(counter);
}

shell::Result<std::string> begin_leave_request(NativeLeave& state, std::string page_url, LeaveKind kind) {
  // Counted outside the lock and also when the lock is refused, so no two requests share a
  // nonce.
  auto nonce = leave_nonce(state.request_counter.fetch_add(1));
  auto pending = state.pending.lock();
  if (!pending) return shell::make_error(kLeaveUnavailableMessage);
  // The newest request wins; the one it replaces can no longer complete anything.
  **pending = PendingLeave{nonce, std::move(page_url), kind};
  return nonce;
}

shell::Result<LeaveKind> complete_leave_request(NativeLeave& state, const std::string& nonce,
                                                const std::string& page_url) {
  auto pending = state.pending.lock();
  if (!pending) return shell::make_error(kLeaveUnavailableMessage);
  auto& request = **pending;
  if (!request) return shell::make_error(kLeaveExpiredMessage);
  if (request->nonce != nonce || request->page_url != page_url)
    return shell::make_error(kLeaveChangedMessage);
  auto kind = request->kind;
  request.reset();
  return kind;
}

}  // namespace quenlix
