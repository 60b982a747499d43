/*
 * Checks that set_default_window_icon keeps only the images that decode, in order, and leaves the
 * default untouched when none do.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "window_icon.hpp"

namespace shell::gtk {
namespace {

// Builds a square of one colour with alpha and encodes it as PNG, giving a real decodable icon of
// the given width.
Bytes png(int size) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  gdk_pixbuf_fill(pixbuf, 0x336699ff);
  gchar* data = nullptr;
  gsize length = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &data, &length, "png", nullptr, nullptr));
  Bytes bytes(data, data + length);
  g_free(data);
  g_object_unref(pixbuf);
  return bytes;
}

TEST(WindowIconTest, ImagesThatDoNotDecodeAreSkippedAndNoneLeavesTheDefault) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  set_default_window_icon({Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}, Bytes{}});
  // This holds only while nothing earlier in the process has set a default list.
  EXPECT_EQ(gtk_window_get_default_icon_list(), nullptr);

  // The PNG signature alone does not decode, so only the 16 and 32 pixel images remain.
  set_default_window_icon({png(16), Bytes{0x89, 'P', 'N', 'G'}, png(32)});
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(icons), 2u);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 16);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->next->data)), 32);
  // The returned list is a copy whose pixbufs carry no extra references, so only the list is
  // freed.
  g_list_free(icons);
}

}  // namespace
}  // namespace shell::gtk
