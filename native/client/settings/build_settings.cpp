/*
 * Both accessors return the same build-time host macro, one as a C string and one as a
 * string_view.
 */
#include "build_settings.hpp"

namespace quenlix {

const char* workspace_host() { return QUENLIX_WORKSPACE_HOST; }

std::string_view print_plugin_workspace_host() { return QUENLIX_WORKSPACE_HOST; }

}  // namespace quenlix
