#pragma once

namespace quenlix {

// Assembles the application, builds it and runs its event loop; the process ends inside.
[[noreturn]] void run();

}  // namespace quenlix
