/*
 * Builds the neutral menu model and checks it as it goes. Items, submenus and menus are made
 * through factory functions that return an error instead of a value when a required part is empty.
 * An item's accelerator text is parsed once to check it, then stored as written. Standard items
 * take their text from a fixed table and skip those checks. parse_accelerator turns text such as
 * "Ctrl+Shift+S" into modifier flags and a key.
 */
#include "shell/menu.hpp"

#include <algorithm>
#include <cctype>

namespace shell {

std::string standard_item_text(StandardItem item) {
  switch (item) {
    case StandardItem::about:
      return "&About";
    case StandardItem::separator:
      return "";
    case StandardItem::quit:
      return "&Exit";
    case StandardItem::cut:
      return "Cu&t";
    case StandardItem::copy:
      return "&Copy";
    case StandardItem::paste:
      return "&Paste";
    case StandardItem::select_all:
      return "Select &All";
    case StandardItem::minimize:
      return "&Minimize";
    case StandardItem::maximize:
      return "Ma&ximize";
    case StandardItem::close_window:
      return "Close";
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast.
  return "";
}

Result<MenuItem> make_item(std::string id, std::string text, bool enabled,
                           std::optional<std::string> accelerator) {
  if (id.empty()) return make_error("a menu item needs an id");
  if (accelerator) {
    // Only the success of parsing matters here: the parsed Accelerator is discarded, and the item
    // keeps the original text.
    auto parsed = parse_accelerator(*accelerator);
    if (!parsed) return parsed.error();
  }
  return MenuItem{std::nullopt, std::move(id), std::move(text), enabled, std::move(accelerator)};
}

MenuItem make_standard(StandardItem item) {
  // Standard items carry no id and are always enabled, so they never pass through make_item's id
  // check.
  return MenuItem{item, "", standard_item_text(item), true, std::nullopt};
}

// An empty item list is accepted; only the title is required.
Result<Submenu> make_submenu(std::string title, std::vector<MenuItem> items) {
  if (title.empty()) return make_error("a submenu needs a title");
  return Submenu{std::move(title), std::move(items)};
}

Result<Menu> make_menu(std::vector<Submenu> submenus) {
  if (submenus.empty()) return make_error("a menu needs at least one submenu");
  return Menu{std::move(submenus)};
}

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // std::ranges::equal also compares lengths, so "Ctrl" never matches "Control". The cast to
  // unsigned char keeps tolower defined for bytes above 127.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  // "CmdOrCtrl++" names the plus key, so the key is whatever follows the last separator
  // that has something after it.
  std::size_t start = 0;
  // Each pass peels one modifier off the front. For "Ctrl+Shift+S", "Ctrl" sets primary and
  // "Shift" sets shift; the next search finds no '+', so "S" is left as the key. For "CmdOrCtrl++"
  // the second '+' is the last character, so the loop stops there and the key is "+".
  while (start < text.size()) {
    auto plus = text.find('+', start);
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    auto modifier = text.substr(start, plus - start);
    // Names match case-insensitively, and a repeated modifier just sets its flag again.
    if (equals_ignoring_case(modifier, "CmdOrCtrl") || equals_ignoring_case(modifier, "CommandOrControl") ||
        equals_ignoring_case(modifier, "Ctrl") || equals_ignoring_case(modifier, "Control")) {
      accelerator.primary = true;
    } else if (equals_ignoring_case(modifier, "Shift")) {
      accelerator.shift = true;
    } else if (equals_ignoring_case(modifier, "Alt") || equals_ignoring_case(modifier, "Option")) {
      accelerator.alt = true;
    } else {
      // An empty segment is also unknown, so "+A" and "Ctrl++A" both fail here.
      return make_error("unknown modifier \"" + std::string(modifier) + "\" in accelerator \"" +
                        std::string(text) + "\"");
    }
    start = plus + 1;
  }
  accelerator.key = std::string(text.substr(start));
  // Only empty input reaches this, since any non-empty text leaves at least one character after
  // the last separator the loop consumed.
  if (accelerator.key.empty()) return make_error("accelerator \"" + std::string(text) + "\" has no key");
  return accelerator;
}

}  // namespace shell
