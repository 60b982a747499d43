#include <cstdio>
#include <cstdlib>

#include "app_core.hpp"

namespace shell {

void fatal_exit(const std::string& report, int code) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  // The process ends from inside the loop without tearing anything down: worker threads may
  // still run, and destructors of shared state must not race them.
  std::_Exit(code);
}

}  // namespace shell
