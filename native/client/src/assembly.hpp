#pragma once

#include "shell/app.hpp"

namespace quenlix {

// Registers the facilities, plugins, state and handlers of the application, in order.
shell::Builder assemble();

}  // namespace quenlix
