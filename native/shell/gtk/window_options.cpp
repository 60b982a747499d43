/*
 * Turns a WindowEntry into GTK window settings, window-manager functions and web view settings.
 * apply_window_options works on the unrealized window. apply_window_functions needs the GdkWindow,
 * so it runs after realization. apply_web_view_options only sets fields on the view's own
 * WebKitSettings.
 */
#include "window_options.hpp"

namespace shell::gtk {

void apply_window_options(GtkWindow* window, const WindowEntry& entry) {
  gtk_window_set_title(window, entry.title.c_str());
  gtk_window_set_default_size(window, entry.width, entry.height);
  GdkGeometry geometry{};
  int hints = 0;
  // Either bound sets the hint, and the missing side becomes 0, so min_width 300 alone gives a
  // minimum of 300×0.
  if (entry.min_width || entry.min_height) {
    geometry.min_width = entry.min_width.value_or(0);
    geometry.min_height = entry.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (entry.max_width || entry.max_height) {
    // A missing maximum becomes G_MAXSHORT, so max_width 800 alone leaves the height effectively
    // unbounded.
    geometry.max_width = entry.max_width.value_or(G_MAXSHORT);
    geometry.max_height = entry.max_height.value_or(G_MAXSHORT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
  // A position needs both coordinates; with only one, the window is centred if asked, or else
  // placed by the window manager.
  if (entry.x && entry.y) {
    gtk_window_move(window, *entry.x, *entry.y);
  } else if (entry.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, entry.resizable);
  gtk_window_set_deletable(window, entry.closable);
  gtk_window_set_decorated(window, entry.decorations);
  gtk_window_set_keep_above(window, entry.always_on_top);
  gtk_window_set_keep_below(window, entry.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, entry.skip_taskbar);
  gtk_window_set_focus_on_map(window, entry.focus);
  gtk_window_set_accept_focus(window, entry.focusable);
  if (entry.visible_on_all_workspaces) gtk_window_stick(window);
  // Before the window is shown, these only request the states, which GTK applies when it maps the
  // window.
  if (entry.maximized) gtk_window_maximize(window);
  if (entry.fullscreen) gtk_window_fullscreen(window);
  if (entry.transparent) {
    // Without an RGBA visual on the screen, the window stays opaque and the transparent option has
    // no effect here.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(window))) {
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
      gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
  }
}

void apply_window_functions(GtkWindow* window, const WindowEntry& entry) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  // Does nothing before realization, and nothing when every function is allowed, leaving the
  // window manager's defaults.
  if (!native || (entry.minimizable && entry.maximizable && entry.closable)) return;
  int functions = GDK_FUNC_ALL;
  // Example: with minimizable false, the result is ALL|MINIMIZE, which keeps everything except
  // minimize.
  if (!entry.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (!entry.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (!entry.closable) functions |= GDK_FUNC_CLOSE;
  // With GDK_FUNC_ALL set, the other bits name the functions taken away.
  gdk_window_set_functions(native, GdkWMFunction(functions));
}

void apply_web_view_options(WebKitWebView* view, const WindowEntry& entry) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Scripts follow entry.javascript, while developer extras are always off.
  webkit_settings_set_enable_javascript(settings, entry.javascript);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (entry.user_agent) webkit_settings_set_user_agent(settings, entry.user_agent->c_str());
  if (entry.transparent) {
    // A fully transparent background, so a transparent window shows through behind the page.
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
}

}  // namespace shell::gtk
