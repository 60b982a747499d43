#pragma once
// The plugin quenlix-navigation: a name and nothing else, so that the permission tables have
// a namespace of that name.

#include "shell/app.hpp"

namespace quenlix {

shell::Plugin init_navigation_plugin();

}  // namespace quenlix
