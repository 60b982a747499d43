#pragma once

#include "shell/app.hpp"

namespace quenlix {

// The setup hook: installs the menu and creates window main with its hooks.
shell::Status setup_app(shell::App& app);

}  // namespace quenlix
