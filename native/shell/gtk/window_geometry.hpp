#pragma once
// What a window's state reports: the size and position of its normal window, kept from the
// configure events that arrive while it is neither maximized, full-screen nor minimized, so
// that a window in one of those states still reports where it will return to.

#include <gtk/gtk.h>

#include <optional>

namespace shell::gtk {

class WindowGeometry {
 public:
  WindowGeometry(int width, int height, std::optional<int> x, std::optional<int> y);

  void on_configure(GtkWindow* window);
  void on_state(GdkWindowState state);
  // A state asked for before the window manager confirms it (or before the window exists).
  // Until a state event shows it, the state counts as on, so that neither an older state
  // event (a focus change, say) nor the configure of the change itself is taken for the
  // normal window.
  void expect_maximized(bool on) { maximized_ = maximize_pending_ = on; }
  void expect_fullscreen(bool on) { fullscreen_ = fullscreen_pending_ = on; }
  void set_normal(int width, int height, std::optional<int> x, std::optional<int> y);

  int width() const { return width_; }
  int height() const { return height_; }
  std::optional<int> x() const { return x_; }
  std::optional<int> y() const { return y_; }
  bool maximized() const { return maximized_; }
  bool fullscreen() const { return fullscreen_; }

 private:
  int width_;
  int height_;
  std::optional<int> x_;
  std::optional<int> y_;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool iconified_ = false;
  bool maximize_pending_ = false;
  bool fullscreen_pending_ = false;
};

}  // namespace shell::gtk
