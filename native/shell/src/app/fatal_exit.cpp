/*
 * Prints the report to stderr, flushes both streams and ends the process at once with code.
 */
#include <cstdio>
#include <cstdlib>

#include "shell/fatal.hpp"

namespace shell {

void fatal_exit(const std::string& report, int code) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace shell
