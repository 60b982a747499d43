#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string_view>

#include "shell/menu.hpp"

namespace shell::gtk {

struct AcceleratorKey {
  guint keyval;
  GdkModifierType modifiers;
};

// The GDK key and modifiers of an accelerator; CmdOrCtrl is Ctrl here. None for a key name
// GDK does not know.
std::optional<AcceleratorKey> accelerator_key(const Accelerator& accelerator);

}  // namespace shell::gtk
