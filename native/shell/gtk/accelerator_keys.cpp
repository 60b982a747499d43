#include "accelerator_keys.hpp"

#include <array>
#include <string>
#include <utility>

namespace shell::gtk {
namespace {

// The shell's key names that differ from GDK's.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kKeyNames = {{
    {"Enter", "Return"},
    {"Esc", "Escape"},
    {"Space", "space"},
    {"Backspace", "BackSpace"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Plus", "plus"},
    {"Minus", "minus"},
}};

guint keyval_for(std::string_view key) {
  if (g_utf8_strlen(key.data(), static_cast<gssize>(key.size())) == 1) {
    gunichar character = g_utf8_get_char(key.data());
    return gdk_unicode_to_keyval(g_unichar_tolower(character));
  }
  for (auto [shell_name, gdk_name] : kKeyNames) {
    if (g_ascii_strncasecmp(key.data(), shell_name.data(), shell_name.size()) == 0 &&
        key.size() == shell_name.size()) {
      return gdk_keyval_from_name(std::string(gdk_name).c_str());
    }
  }
  // GDK's names are case-sensitive ("F11", "Delete"); accept them in any case of the first letter.
  std::string name(key);
  guint keyval = gdk_keyval_from_name(name.c_str());
  if (keyval == GDK_KEY_VoidSymbol) {
    name[0] = g_ascii_toupper(name[0]);
    keyval = gdk_keyval_from_name(name.c_str());
  }
  return keyval == GDK_KEY_VoidSymbol ? 0 : keyval;
}

}  // namespace

std::optional<AcceleratorKey> accelerator_key(const Accelerator& accelerator) {
  if (accelerator.key.empty()) return std::nullopt;
  guint keyval = keyval_for(accelerator.key);
  if (keyval == 0) return std::nullopt;
  int modifiers = 0;
  if (accelerator.primary) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  return AcceleratorKey{keyval, static_cast<GdkModifierType>(modifiers)};
}

}  // namespace shell::gtk
