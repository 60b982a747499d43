#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window_entry.hpp"

namespace shell::gtk {

// The entry's frame and placement options that GTK has a setting for, before the window is
// first shown. The web view's options are in make_web_view.
void apply_window_options(GtkWindow* window, const WindowEntry& entry);

// Minimize, maximize and close buttons as the entry allows them; needs the realized window.
void apply_window_functions(GtkWindow* window, const WindowEntry& entry);

// The web view's settings: scripts on, developer tools off, the entry's user agent.
void apply_web_view_options(WebKitWebView* view, const WindowEntry& entry);

}  // namespace shell::gtk
