/*
 * Reaches the desktop outside the web views. It opens a URI with its default application and shows
 * an ownerless information dialog that destroys itself once answered. It also lists each monitor's
 * work area and tells whether the display is a Wayland one.
 */
#include "desktop.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace shell::gtk {

Status open_with_default_handler(const std::string& uri) {
  // GIO starts the handler itself with the URI as one argument; no shell parses it.
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  // When GIO sets no GError, the failure still carries a message of its own.
  Error failure = make_error(error ? error->message : "no application opens this URI");
  if (error) g_error_free(error);
  return failure;
}

void show_message_dialog(const std::string& title, const std::string& text) {
  // The text goes through "%s", so percent signs in it are not read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                             "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Nothing else holds the dialog, so any response, closing included, destroys it.
  g_signal_connect_swapped(dialog, "response", G_CALLBACK(gtk_widget_destroy), dialog);
  gtk_widget_show(dialog);
}

std::vector<Rect> work_areas() {
  std::vector<Rect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back(Rect{area.x, area.y, area.width, area.height});
  }
  return areas;
}

bool display_places_windows() {
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gdk_display_get_default();
  // A build without Wayland support always answers false.
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

}  // namespace shell::gtk
