#pragma once

#include <functional>

#include "shell/context.hpp"

namespace quenlix {

// Builds the configuration context on a thread of its own with an 8 MiB stack and waits for
// it. Any failure there ends the process with exit code 101.
shell::Context build_context_on_thread(std::function<shell::Context()> build);

}  // namespace quenlix
