#pragma once

#include <functional>
#include <string_view>

#include "engine_context.hpp"

namespace shell::gtk {

// Registers `context.scheme` on the web context, before any web view exists, as a secure,
// CORS-enabled, local scheme answered by `serve`.
void register_private_scheme(EngineContext& context,
                             std::function<FileResponse(std::string_view path)> serve);

}  // namespace shell::gtk
