#pragma once
// The leave confirmation's shared state: at most one pending request that the workspace page
// must confirm by its nonce, and the one-shot permits that let the confirmed close or exit
// through the guards.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/guarded.hpp"

namespace quenlix {

enum class LeaveKind : std::uint8_t { close = 0, reload = 1, exit = 2 };

struct PendingLeave {
  std::string nonce;
  // The web view's URL when the request was made, query and fragment included.
  std::string page_url;
  LeaveKind kind;
};

struct NativeLeave {
  shell::Guarded<std::optional<PendingLeave>> pending;
  // Requests begun so far; the value before a request's own step is part of its nonce.
  std::atomic<std::uint64_t> request_counter{0};
  // Permits for the next close of window main and the next exit request.
  std::atomic<bool> close_approved{false};
  std::atomic<bool> exit_approved{false};
};

inline constexpr const char* kLeaveUnavailableMessage = "The workspace cannot close right now.";
inline constexpr const char* kLeaveExpiredMessage = "The close request has expired.";
inline constexpr const char* kLeaveChangedMessage = "The workspace changed. Request the action again.";

// Reads and clears a permit in one step; the old value decides.
inline bool take(std::atomic<bool>& permit) { return permit.exchange(false); }

// Registered by the assembly before any window exists, so every caller finds it.
shell::State<NativeLeave> native_leave_state(const shell::AppHandle& app);

// "<process id>-<counter>".
std::string leave_nonce(std::uint64_t counter);

// Records a new pending request in place of any earlier one; returns its nonce.
shell::Result<std::string> begin_leave_request(NativeLeave& state, std::string page_url, LeaveKind kind);
// Takes the pending request when both nonce and page URL match it exactly.
shell::Result<LeaveKind> complete_leave_request(NativeLeave& state, const std::string& nonce,
                                                const std::string& page_url);

}  // namespace quenlix
