#pragma once

#include <string>

namespace shell {

// Ends the process at once with `code` after writing `report` to standard error. Nothing is
// torn down: worker threads may still run, and destructors of shared state must not race them.
[[noreturn]] void fatal_exit(const std::string& report, int code = 101);

}  // namespace shell
