/*
 * Keeps the normal window's size and position from configure and window-state events. A maximize
 * or full screen that was asked for counts as on until a state event shows it.
 */
#include "window_geometry.hpp"

namespace shell::gtk {

WindowGeometry::WindowGeometry(int width, int height, std::optional<int> x, std::optional<int> y)
    : width_(width), height_(height), x_(x), y_(y) {}

void WindowGeometry::on_configure(GtkWindow* window) {
  if (maximized_ || fullscreen_ || iconified_) return;
  // The size goes straight into the fields; the position goes through locals because x_ and y_ are
  // optional.
  gtk_window_get_size(window, &width_, &height_);
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  x_ = x;
  y_ = y;
}

void WindowGeometry::on_state(GdkWindowState state) {
  bool maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
  bool fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
  // Example: after expect_maximized(true), a FOCUSED event keeps maximized_ true through the
  // pending flag. The MAXIMIZED event clears the flag, so a later FOCUSED event turns it off.
  if (maximized) maximize_pending_ = false;
  if (fullscreen) fullscreen_pending_ = false;
  maximized_ = maximized || maximize_pending_;
  fullscreen_ = fullscreen || fullscreen_pending_;
  iconified_ = state & GDK_WINDOW_STATE_ICONIFIED;
}

void WindowGeometry::set_normal(int width, int height, std::optional<int> x, std::optional<int> y) {
  width_ = width;
  height_ = height;
  x_ = x;
  y_ = y;
}

}  // namespace shell::gtk
