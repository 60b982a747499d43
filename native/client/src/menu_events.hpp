#pragma once
// What the program's own menu items do, on the page of the focused window (or window main).

#include "shell/app.hpp"

namespace quenlix {

void handle_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event);

}  // namespace quenlix
