#pragma once
// A GTK menu bar made from the shell's menu, with its accelerators in one accelerator group.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "gobject_ptr.hpp"
#include "shell/menu.hpp"

namespace shell::gtk {

struct MenuActions {
  std::function<void(const std::string& id)> own_item;
  std::function<void(StandardItem item)> standard_item;
};

struct MenuBar {
  GObjectPtr<GtkWidget> bar;
  GObjectPtr<GtkAccelGroup> accelerators;
};

MenuBar build_menu_bar(const Menu& menu, const MenuActions& actions);

// A standard item's text with its "&" access-key marker as GTK's "_" ("&&" is a plain "&").
std::string mnemonic_label(const std::string& text);

}  // namespace shell::gtk
