/*
 * Builds the application menu bar from four submenus: product, Edit, Workspace and Window. Custom
 * items carry string ids that handle_menu_event compares, while the others are the shell's
 * standard items. Each constructor returns a Result, and the first failure is returned at once, so
 * no partial menu is built.
 */
#include "menu.hpp"

#include "config.hpp"

namespace quenlix {

namespace {

using shell::StandardItem;

// make_standard yields a MenuItem directly, with no Result to check, unlike make_item.
shell::MenuItem standard(StandardItem item) { return shell::make_standard(item); }

}  // namespace

shell::Result<shell::Menu> build_menu() {
  // These ids must equal the strings handle_menu_event compares, or the item does nothing when
  // chosen.
  auto back = shell::make_item("back", "Back", true, "CmdOrCtrl+[");
  auto forward = shell::make_item("forward", "Forward", true, "CmdOrCtrl+]");
  auto reload = shell::make_item("reload", "Reload workspace", true, "CmdOrCtrl+R");
  auto print = shell::make_item("print", "Print", true, "CmdOrCtrl+P");
  // All four are checked before any is dereferenced below; the first failed Result's error is
  // returned.
  for (const auto* item : {&back, &forward, &reload, &print}) {
    if (!*item) return item->error();
  }

  auto product = shell::make_submenu(
      kProductName,
      {standard(StandardItem::about), standard(StandardItem::separator), standard(StandardItem::quit)});
  if (!product) return product.error();

  // Custom items rather than standard ones, so their ids reach handle_menu_event and run
  // execCommand in the page.
  auto undo = shell::make_item("undo-typing", "Undo typing", true, std::nullopt);
  auto redo = shell::make_item("redo-typing", "Redo typing", true, std::nullopt);
  if (!undo) return undo.error();
  if (!redo) return redo.error();
  auto edit =
      shell::make_submenu("Edit", {*undo, *redo, standard(StandardItem::separator),
                                   standard(StandardItem::cut), standard(StandardItem::copy),
                                   standard(StandardItem::paste), standard(StandardItem::select_all)});
  if (!edit) return edit.error();

  auto browser = shell::make_item("browser", "Open in browser", true, std::nullopt);
  if (!browser) return browser.error();
  auto workspace = shell::make_submenu(
      "Workspace", {*back, *forward, *reload, standard(StandardItem::separator), *print, *browser});
  if (!workspace) return workspace.error();

  auto fullscreen = shell::make_item("fullscreen", "Toggle fullscreen", true, std::nullopt);
  if (!fullscreen) return fullscreen.error();
  auto window =
      shell::make_submenu("Window", {standard(StandardItem::minimize), standard(StandardItem::maximize),
                                     *fullscreen, standard(StandardItem::close_window)});
  if (!window) return window.error();

  return shell::make_menu({*product, *edit, *workspace, *window});
}

}  // namespace quenlix
