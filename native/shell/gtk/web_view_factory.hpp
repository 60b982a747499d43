#pragma once

#include <webkit2/webkit2.h>

#include "engine_context.hpp"

namespace shell::gtk {

// A new web view with a user-content manager of its own, on the backend's web context or,
// for a page-opened window, related to `opener` (same process and session). Not yet in any
// container: the caller owns the floating reference.
WebKitWebView* make_web_view(EngineContext& engine, const WindowEntry& entry, WebKitWebView* opener);

}  // namespace shell::gtk
