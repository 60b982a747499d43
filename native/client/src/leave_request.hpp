#pragma once
// Asking the workspace page before an action would throw it away: the close of window main,
// an exit request, or the menu's Reload workspace.

#include <string>

#include "native_leave.hpp"

namespace quenlix {

inline constexpr const char* kStayedOpenTitle = "Workspace stayed open";
inline constexpr const char* kStayedOpenText =
    "Quenlix stayed open because the editor could not confirm that your work is saved. Try again after "
    "saving.";

// The script that asks the page to confirm the request with this nonce.
std::string leave_confirmation_script(const std::string& nonce);

// Main thread. True: the caller holds its action back, the page has been asked (or cannot be
// asked safely). False: the page is no workspace page, and the caller goes on at once.
bool request_native_leave(const shell::WebviewWindow& window, LeaveKind kind);

}  // namespace quenlix
