#pragma once
// The application menu: four submenus, built once by the setup hook.

#include "shell/menu.hpp"

namespace quenlix {

shell::Result<shell::Menu> build_menu();

}  // namespace quenlix
