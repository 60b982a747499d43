/*
 * Builds a GTK menu bar from the shell's Menu. Each submenu becomes a titled item that holds a
 * GtkMenu, and each of its items becomes a separator, a standard item with a mnemonic label, or a
 * plainly labelled item of the application's own. Every activation closure is copied to the heap
 * and deleted by the signal's destroy notifier. Accelerators of the application's own items all go
 * into the one group that is returned with the bar, for the window to attach.
 */
#include "menu_bar.hpp"

#include "accelerator_keys.hpp"

namespace shell::gtk {
namespace {

using Activation = std::function<void()>;

void on_activate(GtkMenuItem*, gpointer data) { (*static_cast<Activation*>(data))(); }

// The heap copy lives as long as the connection, and GLib calls the destroy notifier to delete it
// when the handler is dropped.
void connect_activation(GtkWidget* item, Activation activation) {
  g_signal_connect_data(
      item, "activate", G_CALLBACK(on_activate), new Activation(std::move(activation)),
      [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
}

void add_accelerator(GtkWidget* item, const std::string& text, GtkAccelGroup* group) {
  auto parsed = parse_accelerator(text);
  // Text that does not parse, or that gives no GTK key, leaves the item without an accelerator; it
  // still works by click.
  if (!parsed) return;
  if (auto key = accelerator_key(*parsed)) {
    gtk_widget_add_accelerator(item, "activate", group, key->keyval, key->modifiers, GTK_ACCEL_VISIBLE);
  }
}

GtkWidget* make_item(const MenuItem& item, const MenuActions& actions, GtkAccelGroup* group) {
  // Separators are tested first, so they get neither a label nor a handler.
  if (item.standard == StandardItem::separator) return gtk_separator_menu_item_new();
  GtkWidget* widget = nullptr;
  // Standard items take a mnemonic label and report their StandardItem; only the application's own
  // items get accelerators.
  if (item.standard) {
    widget = gtk_menu_item_new_with_mnemonic(mnemonic_label(item.text).c_str());
    connect_activation(widget,
                       [standard = *item.standard, handler = actions.standard_item] { handler(standard); });
  } else {
    widget = gtk_menu_item_new_with_label(item.text.c_str());
    connect_activation(widget, [id = item.id, handler = actions.own_item] { handler(id); });
    if (item.accelerator) add_accelerator(widget, *item.accelerator, group);
  }
  gtk_widget_set_sensitive(widget, item.enabled);
  return widget;
}

}  // namespace

std::string mnemonic_label(const std::string& text) {
  std::string label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Example: "Save && &Quit_all" gives "Save & _Quit__all". "&&" becomes one literal "&", a lone
    // "&" becomes GTK's marker, and a literal "_" is doubled so GTK does not read it as a marker.
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      label += '&';
      ++i;
    } else if (c == '&') {
      label += '_';
    } else if (c == '_') {
      label += "__";
    } else {
      label += c;
    }
  }
  return label;
}

MenuBar build_menu_bar(const Menu& menu, const MenuActions& actions) {
  MenuBar result{GObjectPtr<GtkWidget>::retain(gtk_menu_bar_new()),
                 GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new())};
  for (const Submenu& submenu : menu.submenus) {
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* items = gtk_menu_new();
    // Every submenu shares the bar's group, so its accelerators work once the group is on a
    // window.
    gtk_menu_set_accel_group(GTK_MENU(items), result.accelerators.get());
    for (const MenuItem& item : submenu.items) {
      gtk_menu_shell_append(GTK_MENU_SHELL(items), make_item(item, actions, result.accelerators.get()));
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(result.bar.get()), title);
  }
  // Shows every title and item, not only the bar itself.
  gtk_widget_show_all(result.bar.get());
  return result;
}

}  // namespace shell::gtk
