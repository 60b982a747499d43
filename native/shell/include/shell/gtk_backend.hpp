#pragma once
// The GTK 3 + WebKitGTK backend. This header includes no GTK header, so that the program
// never sees one.

#include <memory>

#include "shell/backend.hpp"

namespace shell {

std::unique_ptr<Backend> make_gtk_backend();

}  // namespace shell
