#include "window_geometry.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace shell::gtk {
namespace {

// The window manager confirms a state change later than the change shows: the configure of
// the maximized window can come after an older state event, and must still not be taken for
// the normal window.
TEST(WindowGeometryTest, AStateAskedForKeepsTheNormalWindowUntilTheWindowManagerConfirmsIt) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_move(window, 120, 90);
  gtk_window_set_default_size(window, 640, 480);
  WindowGeometry geometry(640, 480, 120, 90);
  auto moved_to_the_corner = [&] {
    gtk_window_move(window, 0, 0);
    geometry.on_configure(window);
  };

  for (bool maximize : {true, false}) {
    SCOPED_TRACE(maximize ? "maximize" : "full screen");
    maximize ? geometry.expect_maximized(true) : geometry.expect_fullscreen(true);
    geometry.on_state(GDK_WINDOW_STATE_FOCUSED);
    moved_to_the_corner();
    EXPECT_EQ(geometry.x(), 120);
    EXPECT_EQ(geometry.y(), 90);
    EXPECT_EQ(maximize ? geometry.maximized() : geometry.fullscreen(), true);

    geometry.on_state(maximize ? GDK_WINDOW_STATE_MAXIMIZED : GDK_WINDOW_STATE_FULLSCREEN);
    geometry.on_state(GDK_WINDOW_STATE_FOCUSED);
    EXPECT_FALSE(geometry.maximized() || geometry.fullscreen()) << "left the state again";
    gtk_window_move(window, 120, 90);
    geometry.on_configure(window);
  }
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace
}  // namespace shell::gtk
