#pragma once

#include <vector>

#include "shell/ipc.hpp"

namespace shell::gtk {

// Makes the decodable images among `images` (PNG bytes) the default icon list of every
// window. Images that do not decode are skipped; with none left the default stays as it was.
void set_default_window_icon(const std::vector<Bytes>& images);

}  // namespace shell::gtk
