#pragma once
// What the backend and its web-process extension agree on to keep a refused main-frame
// request from leaving. The engine's navigation decision does not say which frame navigates;
// the web process knows it when the request is about to be sent. So the backend names each
// target that its hook refused, before it lets the navigation go on, and the extension turns a
// main frame's document request for that target into one for a scheme that no one serves:
// nothing is sent and the load fails at once, with the page left as it was.

namespace shell::gtk {

// The user message to a page's web process that names a refused target (a string parameter).
inline constexpr const char* kHoldRequestMessage = "shell:hold-main-frame-request";
// A held request's new address is this scheme, a colon and the refused target.
inline constexpr const char* kHeldRequestScheme = "shell-held-request";

}  // namespace shell::gtk
