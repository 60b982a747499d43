/*
 * Decodes image bytes with a pixbuf loader and installs the decodable ones, in input order, as
 * GTK's default icon list.
 */
#include "window_icon.hpp"

#include <gtk/gtk.h>

#include "gobject_ptr.hpp"

namespace shell::gtk {
namespace {

GdkPixbuf* decode(const Bytes& image) {
  auto owned_loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  GdkPixbufLoader* loader = owned_loader.get();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, image.data(), image.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The pixbuf belongs to the loader, so an extra reference keeps it alive after the loader is
    // released.
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // Closed on failure too, so the loader is closed on every path before it is released.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  return pixbuf;
}

}  // namespace

void set_default_window_icon(const std::vector<Bytes>& images) {
  GList* icons = nullptr;
  for (const Bytes& image : images) {
    if (image.empty()) continue;
    if (GdkPixbuf* pixbuf = decode(image)) icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return;
  gtk_window_set_default_icon_list(icons);
  // GTK takes its own references to the list's pixbufs, so both the list and our references are
  // freed here.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace shell::gtk
