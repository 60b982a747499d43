#pragma once
// The application menu as plain data; a backend renders it and reports activations.

#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell {

enum class StandardItem {
  about,
  separator,
  quit,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,
  close_window,
};

// The shell's default text of a standard item, with "&" before its access key.
std::string standard_item_text(StandardItem item);

struct MenuItem {
  // Own items carry an id and a text; standard items carry their kind only.
  std::optional<StandardItem> standard;
  std::string id;
  std::string text;
  bool enabled = true;
  // Accelerator in the shell's syntax, e.g. "CmdOrCtrl+R", "CmdOrCtrl+[".
  std::optional<std::string> accelerator;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

Result<MenuItem> make_item(std::string id, std::string text, bool enabled,
                           std::optional<std::string> accelerator);
MenuItem make_standard(StandardItem item);
Result<Submenu> make_submenu(std::string title, std::vector<MenuItem> items);
Result<Menu> make_menu(std::vector<Submenu> submenus);

// The parts of an accelerator: modifiers and the key, as named in the shell's syntax.
struct Accelerator {
  bool primary = false;  // CmdOrCtrl: Ctrl here
  bool shift = false;
  bool alt = false;
  std::string key;  // "R", "[", "]", "P", "F11", ...
};
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace shell
