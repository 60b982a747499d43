#pragma once

#include <webkit2/webkit2.h>

#include "engine_context.hpp"

namespace shell::gtk {

// Opens the plain window of a new-window request that was allowed and hands it to the
// application, whose observer then follows it. Its web view, or null when there is no
// application to take it or the application let it go at once.
WebKitWebView* open_popup_window(EngineContext& engine, WebKitWebView* opener);

}  // namespace shell::gtk
